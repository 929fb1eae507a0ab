// Any bytes as rsync's or a server's output: the version parser, the preview and finished-item
// parsers and the line splitter answer without crashing, whatever the lines hold.
#include "engine/RsyncItem.h"
#include "engine/RsyncOutputState.h"
#include "engine/RsyncPreviewParser.h"
#include "engine/RsyncVersionParser.h"
#include "platform/text/Text.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = vellora::decodedOutput(std::string_view(reinterpret_cast<const char*>(data), size));
    vellora::RsyncVersionParser::parse(text);
    vellora::RsyncPreviewParser::parse(text);
    vellora::RsyncOutputState output(true);
    vellora::SyncSummary deletions;
    for (const std::string& line : output.append(text)) {
        if (const auto item = vellora::RsyncItem::read(line, vellora::RsyncItem::Format::completed))
            vellora::RsyncPreviewParser::countDeletion(*item, deletions);
    }
    output.finish();
    return 0;
}
