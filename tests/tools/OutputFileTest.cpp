// What varnel-render does to an OUTPUT that already exists, or that a symbolic link names: the
// render lands where the user expects, and the file keeps what it had apart from its content.

#include "NoUnnamedFiles.h"
#include "RenderFixture.h"

#include <sys/stat.h>

namespace
{
using namespace render_test;

// Follows symbolic links, so for link.wav it reports the target; a failed call is recorded as a
// test failure naming the path, and the zeroed struct is still returned.
struct stat statusOf (const juce::File& file)
{
    struct stat status {};
    EXPECT_EQ (::stat (file.getFullPathName().toRawUTF8(), &status), 0) << file.getFullPathName();
    return status;
}

// Keeps the permission, setuid, setgid and sticky bits and drops the file type, so a regular
// file's 0100640 compares as 0640.
mode_t permissionsOf (const juce::File& file)
{
    return statusOf (file).st_mode & 07777;
}

// The input is 0.5 s at 44100 Hz, 22050 frames; a readable audio file passes when its length lies
// within 2048 frames of that, from 20002 to 24098.
bool holdsTheRender (const juce::File& file)
{
    const auto audio = readAudio (file);
    return audio.has_value() && std::abs (audio->frames() - 0.5 * 44100) <= hopAllowance;
}

// One scenario: the loop runs prepare, then varnel-render on its OUTPUT, then checks the expected
// status and message and runs check.
struct OutputCase
{
    const char* name;
    // Prepares the folder; returns the OUTPUT argument.
    std::function<juce::File (const juce::File& folder)> prepare;
    int status;
    std::string refusal; // after "cannot write 'OUTPUT': "
    std::function<void (const juce::File& folder)> check;
};

// The mode is set after writing, so a mode of 0444 cannot block the write; chmod sets the exact
// bits, whatever the test process's umask is.
juce::File earlierOutput (const juce::File& folder, mode_t permissions)
{
    const juce::File file = folder.getChildFile ("out.wav");
    writeEarlierOutput (file);
    EXPECT_EQ (::chmod (file.getFullPathName().toRawUTF8(), permissions), 0);
    return file;
}

std::vector<OutputCase> outputCases()
{
    return {
        // As the umask says: the runs' umask lets the group write.
        { "NewFile", [] (const juce::File& folder) { return folder.getChildFile ("out.wav"); }, 0, "",
          [] (const juce::File& folder) {
              EXPECT_TRUE (holdsTheRender (folder.getChildFile ("out.wav")));
              // 0664 is 0666 less the others' write bit, which the child's umask 002 clears.
              EXPECT_EQ (permissionsOf (folder.getChildFile ("out.wav")), 0664u);
          } },
        { "PrivateFileStaysPrivate", [] (const juce::File& folder) { return earlierOutput (folder, 0600); }, 0, "",
          [] (const juce::File& folder) {
              EXPECT_TRUE (holdsTheRender (folder.getChildFile ("out.wav")));
              EXPECT_EQ (permissionsOf (folder.getChildFile ("out.wav")), 0600u);
          } },
        { "GroupWritableFileStaysSo", [] (const juce::File& folder) { return earlierOutput (folder, 0664); }, 0, "",
          [] (const juce::File& folder) { EXPECT_EQ (permissionsOf (folder.getChildFile ("out.wav")), 0664u); } },
        { "ReadOnlyFileIsLeftAlone", [] (const juce::File& folder) { return earlierOutput (folder, 0444); }, 1, "permission denied",
          [] (const juce::File& folder) {
              // A refused write must leave the earlier bytes intact, neither truncated nor
              // replaced.
              EXPECT_TRUE (sameBytes (folder.getChildFile ("out.wav"), earlierOutputBytes()));
              EXPECT_EQ (permissionsOf (folder.getChildFile ("out.wav")), 0444u);
          } },
        // Both names show the render: the file was written in place.
        { "HardLinkKeepsBothNames",
          [] (const juce::File& folder) {
              const juce::File output = earlierOutput (folder, 0644);
              EXPECT_EQ (::link (output.getFullPathName().toRawUTF8(), folder.getChildFile ("other.wav").getFullPathName().toRawUTF8()), 0);
              return output;
          },
          0, "",
          [] (const juce::File& folder) {
              EXPECT_TRUE (holdsTheRender (folder.getChildFile ("other.wav")));
              // Equal inode numbers show that out.wav was not replaced, since a rename over it
              // would give that name a new inode.
              EXPECT_EQ (statusOf (folder.getChildFile ("out.wav")).st_ino, statusOf (folder.getChildFile ("other.wav")).st_ino);
          } },
        { "SymbolicLinkLeadsToItsTarget",
          [] (const juce::File& folder) {
              const juce::File target = earlierOutput (folder, 0640);
              EXPECT_TRUE (target.createSymbolicLink (folder.getChildFile ("link.wav"), false));
              return folder.getChildFile ("link.wav");
          },
          0, "",
          [] (const juce::File& folder) {
              EXPECT_TRUE (folder.getChildFile ("link.wav").isSymbolicLink());
              EXPECT_TRUE (holdsTheRender (folder.getChildFile ("out.wav")));
              EXPECT_EQ (permissionsOf (folder.getChildFile ("out.wav")), 0640u);
          } },
        // The link names where the render should go; it is made there.
        { "DanglingSymbolicLinkLeadsToItsTarget",
          [] (const juce::File& folder) {
              // The relative target resolves in the link's own folder, where out.wav does not
              // exist yet.
              EXPECT_EQ (::symlink ("out.wav", folder.getChildFile ("link.wav").getFullPathName().toRawUTF8()), 0);
              return folder.getChildFile ("link.wav");
          },
          0, "",
          [] (const juce::File& folder) {
              EXPECT_TRUE (folder.getChildFile ("link.wav").isSymbolicLink());
              EXPECT_TRUE (holdsTheRender (folder.getChildFile ("out.wav")));
          } },
        { "SymbolicLinkToAReadOnlyFile",
          [] (const juce::File& folder) {
              earlierOutput (folder, 0444);
              // The expected message names the link, which is the OUTPUT as passed, not its
              // read-only target.
              EXPECT_EQ (::symlink ("out.wav", folder.getChildFile ("link.wav").getFullPathName().toRawUTF8()), 0);
              return folder.getChildFile ("link.wav");
          },
          1, "permission denied",
          [] (const juce::File& folder) { EXPECT_EQ (permissionsOf (folder.getChildFile ("out.wav")), 0444u); } },
        { "SymbolicLinkLoop",
          [] (const juce::File& folder) {
              // link.wav names itself, so resolving it never reaches a file.
              EXPECT_EQ (::symlink ("link.wav", folder.getChildFile ("link.wav").getFullPathName().toRawUTF8()), 0);
              return folder.getChildFile ("link.wav");
          },
          1, "too many levels of symbolic links", [] (const juce::File&) {} },
    };
}

// Whether or not the output's filesystem has files without a name to render into first.
TEST_F (VarnelRender, ExistingOutputsKeepTheirNamesAndPermissions)
{
    const juce::File input = writeWav ("in.wav", 44100, 1, 0.5, sine (440));
    // The second pass refuses unnamed files in the child and uses folders suffixed -named, because
    // the first pass's folders are not removed.
    for (const bool unnamedFiles : { true, false })
        for (const OutputCase& c : outputCases())
        {
            SCOPED_TRACE (std::string (c.name) + (unnamedFiles ? "" : ", without unnamed files"));
            const juce::File scratch = folder.getChildFile (std::string (c.name) + (unnamedFiles ? "" : "-named"));
            ASSERT_TRUE (scratch.createDirectory());
            const juce::File output = c.prepare (scratch);
            // Taken after prepare, so earlier outputs and links count as expected names.
            const auto namesBefore = fileNames (scratch);

            // Runs in the child between fork and exec, so both the umask and the seccomp filter
            // reach timeout and the varnel-render it starts.
            const Outcome run = runRender ({ input.getFullPathName().toStdString(), output.getFullPathName().toStdString() }, [=] {
                ::umask (002);
                if (! unnamedFiles)
                    refuseUnnamedFiles();
            });
            EXPECT_EQ (run.status, c.status) << run.messages;
            // A refusal is exactly one line naming the OUTPUT as passed, e.g. varnel-render:
            // cannot write '<scratch>/link.wav': too many levels of symbolic links.
            EXPECT_EQ (run.messages, c.status == 0 ? std::string()
                                                   : "varnel-render: cannot write '" + output.getFullPathName().toStdString() + "': "
                                                         + c.refusal + "\n");
            c.check (scratch);
            // No hidden file left, nothing else made but the render's target.
            auto expectedNames = namesBefore;
            // Only a successful render adds out.wav, and only when prepare did not make it, as in
            // NewFile.
            if (c.status == 0 && std::find (expectedNames.begin(), expectedNames.end(), "out.wav") == expectedNames.end())
                expectedNames.push_back ("out.wav");
            std::sort (expectedNames.begin(), expectedNames.end());
            EXPECT_EQ (fileNames (scratch), expectedNames);
        }
}
} // namespace
