// The floor for an unchanged re-run: a walk that only lstat()s every entry below a folder.
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: plain_walk <folder>\n");
        return 2;
    }
    std::size_t entries = 0;
    long long bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1])) {
        struct stat status { };
        if (::lstat(entry.path().c_str(), &status) == 0) {
            ++entries;
            bytes += status.st_size;
        }
    }
    std::printf("%zu entries, %lld bytes\n", entries, bytes);
    return 0;
}
