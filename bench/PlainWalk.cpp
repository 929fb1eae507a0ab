// The floors the index is measured against: a walk that only lstat()s every entry below a folder
// (an unchanged re-run's floor), or with --read-first N that also reads the first N bytes of every
// audio file (a first run's floor: where the tags are).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool isAudio(const std::filesystem::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".flac" || extension == ".m4a" || extension == ".aac";
}

long long readFirst(const std::filesystem::path& path, std::vector<char>& buffer)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return 0;
    const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
    ::close(descriptor);
    return count > 0 ? count : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool reads = argc == 4 && std::string_view(argv[2]) == "--read-first";
    if (argc != 2 && !reads) {
        std::fprintf(stderr, "Usage: plain_walk <folder> [--read-first <bytes>]\n");
        return 2;
    }
    std::vector<char> buffer(reads ? std::strtoul(argv[3], nullptr, 10) : 0);
    std::size_t entries = 0;
    long long bytes = 0;
    long long read = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1])) {
        struct stat status { };
        if (::lstat(entry.path().c_str(), &status) != 0)
            continue;
        ++entries;
        bytes += status.st_size;
        if (reads && S_ISREG(status.st_mode) && isAudio(entry.path()))
            read += readFirst(entry.path(), buffer);
    }
    std::printf("%zu entries, %lld bytes, %lld bytes read\n", entries, bytes, read);
    return 0;
}
