#include "PathComponents.h"

#include "platform/text/UnicodeText.h"

#include <algorithm>
#include <filesystem>

namespace vellora {

std::vector<std::string> resolvedPathComponents(const std::string& path)
{
    // A relative path, the empty one included, names a folder below the working folder. Links
    // are resolved before the ".." that follows them, as the kernel does: "lnk/.." is the
    // parent of the link's target, not the folder that holds the link.
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    auto resolved = std::filesystem::weakly_canonical(absolute, error);
    if (error)
        resolved = absolute.lexically_normal();
    std::vector<std::string> components;
    for (const auto& component : resolved) {
        // A trailing "/" shows up as an empty last element; it adds no component.
        if (!component.empty())
            components.push_back(component.string());
    }
    return components;
}

bool componentsEqualIgnoringCase(const std::string& a, const std::string& b)
{
    return UnicodeText::equalIgnoringCase(a, b);
}

std::string folderAsWritten(std::string folder)
{
    while (folder.size() > 1 && folder.ends_with('/'))
        folder.pop_back();
    return folder;
}

} // namespace vellora
