#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vellora {

/// One line of rsync's itemized output (--itemize-changes with --out-format "%i|%n", or
/// "%i|%n|%b" in a real run): what changes, for which path, and in a real run the bytes sent.
/// Every part of the program that reads rsync's items reads them here. The views point into
/// the line read.
struct RsyncItem {
    enum class Format {
        /// "%i|%n": a dry run's lines.
        preview,
        /// "%i|%n|%b": a real run's, each printed once the item is done.
        completed,
    };
    enum class Kind {
        newFile,
        /// Its content or its times changed.
        modifiedFile,
        newFolder,
        deletion,
        /// A folder or file whose attributes alone change.
        attributesOnly,
        /// Anything else rsync itemizes (a folder's times, a hard link).
        other,
    };
    /// What a deletion removes.
    enum class Deleted { file, folder, systemCleanup };

    /// "%i": ">f+++++++++", "cd+++++++++", "*deleting  ".
    std::string_view code;
    /// "%n", relative to the transfer's top; a folder's ends with "/".
    std::string_view path;
    /// "%b", in a completed line.
    std::optional<std::int64_t> bytes;
    /// The line without its byte count: what the log shows.
    std::string_view displayLine;

    /// Reads `line`; none for a line of any other shape ("sending incremental file list", a
    /// progress figure). A path containing "|" stays whole.
    static std::optional<RsyncItem> read(std::string_view line, Format format);

    Kind kind() const;
    /// For a deletion: a file, a folder, or system clutter (in Finder or volume clutter).
    Deleted deleted() const;
    /// Whether rsync sends or receives the item's content (or would): a file's new or changed
    /// bytes.
    bool transfersContent() const { return code.starts_with('<') || code.starts_with('>'); }
    /// Whether the item is a regular file.
    bool isRegularFile() const { return code.size() > 1 && code[1] == 'f'; }
};

} // namespace vellora
