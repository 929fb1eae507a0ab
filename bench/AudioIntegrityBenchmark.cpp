// Judges every FLAC file below a folder as a contents verification does (several at a time),
// and prints how many look damaged: the decoding side of bench/verify-benchmark.
#include "sync/DamagedFiles.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "Usage: audio_integrity_benchmark <folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".flac")
            paths.push_back(std::filesystem::relative(entry.path(), folder).string());
    const auto damaged = vellora::findDamagedFiles(paths, folder.string(), [] { return false; });
    std::cout << paths.size() << " files judged, " << damaged.size() << " look damaged\n";
    return 0;
}
