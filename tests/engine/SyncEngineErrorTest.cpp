/*
 * Pins the exact wording SyncEngineError gives for a failure. A test builds the error from a
 * reason, or from an exit code with captured rsync output, and compares the complete message, so
 * even changed punctuation fails it. Two of the tests feed raw multi-line output and follow how it
 * is condensed: a recognised complaint becomes one sentence with a path, other output is filtered
 * down to its complaint lines. The last test covers equality of whole errors.
 */
#include "engine/SyncEngineError.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using E = SyncEngineError;

TEST(SyncEngineErrorTest, EveryCaseHasItsMessage)
{
    // A detail is appended after one blank, and an empty detail leaves the sentence as it is:
    // RsyncFailed{1, ""} ends at "exit code 1.", while code 23 with a complaint continues with
    // that complaint. Version triples are joined by dots, so {3, 2, 5} reads 3.2.5, and a negative
    // exit code keeps its sign.
    const std::vector<std::pair<E::Reason, std::string>> cases{
        {E::InvalidRsyncVersion{"remote"}, "The remote rsync version could not be determined."},
        {E::RsyncTooOld{"local", {3, 2, 5}, {3, 2, 6}},
            "The local rsync version is 3.2.5. Version 3.2.6 or newer is required."},
        {E::RsyncMissingIconv{"local"}, "The local rsync does not include the required iconv support."},
        {E::RemoteRsyncUnavailable{""}, "The remote rsync installation could not be verified."},
        {E::RemoteRsyncUnavailable{"ssh: connect to host nas port 22: Connection refused"},
            "The remote rsync installation could not be verified. ssh: connect to host nas port 22: Connection "
            "refused"},
        {E::InvalidRemoteConfiguration{"Remote username contains unsupported characters."},
            "The remote destination configuration is invalid. Remote username contains unsupported characters."},
        {E::RsyncFailed{1, ""}, "rsync failed with exit code 1."},
        {E::RsyncFailed{23, "rsync error: some files could not be transferred"},
            "rsync failed with exit code 23. rsync error: some files could not be transferred"},
        {E::RsyncFailed{-1, ""}, "rsync failed with exit code -1."},
        {E::RsyncNotFound{}, "The required rsync executable was not found."},
        {E::DestinationRemoved{"MUSIC"},
            "MUSIC was removed during the synchronization. Connect it again and "
            "synchronize again; what was already copied stays."},
    };
    for (const auto& [reason, message] : cases) {
        const E error(reason);
        EXPECT_EQ(error.message(), message);
        // Code that catches the error through a base class sees only what(), so it has to carry
        // the same text as message().
        EXPECT_STREQ(error.what(), message.c_str());
    }
}

// The common failures in plain words with the path, from rsync 3.2's own complaints; anything
// else keeps rsync's words.
TEST(SyncEngineErrorTest, CommonRsyncFailuresAreSaidInPlainWords)
{
    // The wording is chosen from the output, not from the exit code: the loop passes 23 for each
    // row, even where rsync's own text says code 11. Read-only and full destinations are reported
    // by folder, so the hidden temporary name ".01.flac.Xq3bZ1" never shows and ".../Music/Artist"
    // remains. Permission and input/output errors name the file itself, and "read errors mapping"
    // against "write failed on" decides between reading and writing.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"rsync: [receiver] mkstemp \"/media/u/Drive/Music/Artist/.01.flac.Xq3bZ1\" failed: Read-only file system "
         "(30)\nrsync error: some files/attrs were not transferred (see previous errors) (code 23)",
            "The destination is read-only: /media/u/Drive/Music/Artist. The drive may be locked or mounted "
            "read-only; make it writable or choose another destination."},
        {"rsync: [receiver] write failed on \"/media/u/Drive/Music/Album/02.flac\": No space left on device (28)\n"
         "rsync error: error in file IO (code 11)",
            "No space left on the destination: /media/u/Drive/Music/Album. Free some space there or choose "
            "another destination."},
        {"sending incremental file list\nrsync: [sender] send_files failed to open \"/home/u/Music/a.flac\": "
         "Permission denied (13)",
            "Permission denied: /home/u/Music/a.flac."},
        {"rsync: [sender] read errors mapping \"/home/u/Music/b.flac\": Input/output error (5)",
            "Input/output error reading /home/u/Music/b.flac: the drive may be failing."},
        {"rsync: [receiver] write failed on \"/media/u/Drive/c.flac\": Input/output error (5)",
            "Input/output error writing /media/u/Drive/c.flac: the drive may be failing."},
        {"rsync: [sender] link_stat \"/gone\" failed: No such file or directory (2)",
            "rsync failed with exit code 23. rsync: [sender] link_stat \"/gone\" failed: No such file or directory "
            "(2)"},
        // Mid-file, where full and failing drives fail: the complaint lands after the figures of
        // the progress line still open.
        {"\r      1,671,168  55%    1.47MB/s    0:00:00rsync: [receiver] write failed on \"/media/u/Drive/Long "
         "Form/01 The Long Piece.flac\": Read-only file system (30)\nrsync error: error in file IO (code 11)",
            "The destination is read-only: /media/u/Drive/Long Form. The drive may be locked or mounted read-only; "
            "make it writable or choose another destination."},
    };
    // All rows share this one assertion, so the raw output is added to tell which row failed.
    for (const auto& [output, message] : cases)
        EXPECT_EQ(E(E::RsyncFailed{23, output}).message(), message) << output;
}

// What is not said in plain words is said with rsync's and ssh's complaints, never with its
// progress figures, the items it did or its totals.
TEST(SyncEngineErrorTest, AnotherFailureKeepsOnlyTheComplaints)
{
    // The ssh complaint follows the figures "0:00:01" without a line break, so dropping whole
    // lines would lose it; the text has to be cut inside the line. The file list heading, the item
    // with its bars, both progress updates and the "sent" totals go. Three complaint lines remain,
    // joined by line breaks and without one at the end.
    const std::string output
        = "sending incremental file list\n>f+++++++++|Artist/01.flac|1024\n"
          "\r        32,768  12%    1.00MB/s    0:00:02\r        65,536  24%    1.00MB/s    0:00:01"
          "ssh: connect to host nas port 22: Connection refused\n"
          "rsync: connection unexpectedly closed (0 bytes received so far) [sender]\n"
          "sent 1,234 bytes  received 56 bytes  2,580.00 bytes/sec\n"
          "rsync error: unexplained error (code 255) at io.c(232) [sender=3.2.7]\n";
    EXPECT_EQ(E(E::RsyncFailed{255, output}).message(),
        "rsync failed with exit code 255. ssh: connect to host nas port 22: Connection refused\n"
        "rsync: connection unexpectedly closed (0 bytes received so far) [sender]\n"
        "rsync error: unexplained error (code 255) at io.c(232) [sender=3.2.7]");
    // A path with a bar in a complaint is no item.
    EXPECT_EQ(
        E(E::RsyncFailed{23, "rsync: [sender] link_stat \"/a|b\" failed: No such file or directory (2)"}).message(),
        "rsync failed with exit code 23. rsync: [sender] link_stat \"/a|b\" failed: No such file or directory (2)");
}

TEST(SyncEngineErrorTest, ErrorsCompareByTheirCaseAndDetails)
{
    // Equality needs both the code and the text to match: the same "x" with 23 and 24 makes two
    // different errors.
    EXPECT_EQ(E(E::RsyncFailed{23, "x"}), E(E::RsyncFailed{23, "x"}));
    EXPECT_NE(E(E::RsyncFailed{23, "x"}), E(E::RsyncFailed{24, "x"}));
}

} // namespace
} // namespace vellora
