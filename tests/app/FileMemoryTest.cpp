/*
 * Tests the per-file settings store. A FileRecord is turned into JSON by file_record_json and
 * written by FileMemory under a name taken from content_fingerprint::of the audio file's contents,
 * then read back with recall. Reading refuses whole records it cannot trust, drops single fields
 * it cannot read, and clamps values past a control's range. It reports the refusals and drops
 * through the current juce::Logger, and a record from a later version through takeNotices. A write
 * that fails leaves the previous record and no extra file in the folder.
 */
#include "ContentFingerprint.h"
#include "FileMemory.h"
#include "FileRecordJson.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Keeps what is written to the log while it is installed.
struct LogCapture final : juce::Logger
{
    // Installs itself as JUCE's current logger for as long as it lives. The destructor clears the
    // logger again, so no dangling logger outlives the fixture.
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }
    // Every message is kept in order, so tests can check both how many messages came and their
    // exact text.
    void logMessage (const juce::String& message) override { messages.add (message); }

    juce::StringArray messages;
};

// Builds a full record used as the reference in most tests. A test edits its JSON or its fields
// and compares the whole record back, so any field lost or changed shows.
FileRecord everyFieldSet (const juce::File& audioFile)
{
    FileRecord record;
    record.audioFile = audioFile;
    // Each loop is a name, a start and an end in seconds. The names include one with quotes, a
    // newline and UTF-8 bytes that JSON must escape, and one that is empty. The last loop ends at
    // the one-hour mark.
    record.loops = { { "Intro", 0.5, 4.25 }, { juce::CharPointer_UTF8 ("Solo \xc3\xa9t\xc3\xa9 \"2\"\n"), 61.125, 75.0 },
                     { "", 3599.5, 3600.0 } };
    // Points at the second loop. Later cases that drop loop 0 expect this index to move to 0.
    record.activeLoop = 1;
    record.position = 62.75;
    record.a = { -24.0, 3.5 };
    record.b = { 12.25, -7.0 };
    record.mix = 0.3;
    // A negative speed that the reader accepts as backwards. The cases below reject 0, 24.5, 400.5
    // and -150.
    record.speed = -37.5;
    record.naturalise = true;
    record.looping = true;
    record.fineTuneCents = -12.5;
    // A trainer that passes the reader's checks. The cases below break one part of it at a time.
    record.trainer = { 55.0, 2.5, 4, 110.0, true };
    return record;
}

class FileMemoryTest : public ::testing::Test
{
protected:
    // A valid record's JSON, changed by edit, as a record file for fingerprint.
    void placeRecord (const std::function<void (juce::DynamicObject&)>& edit)
    {
        // Starts from the full record's JSON, so that after the edit only the edited field differs
        // from everyFieldSet.
        auto json = file_record_json::toJson (everyFieldSet (audio));
        edit (*json.getDynamicObject());
        // The folder may not exist yet, and the record file lies inside it.
        memoryFolder.createDirectory();
        memory.recordFile (fingerprint).replaceWithText (juce::JSON::toString (json));
    }

    // The members are initialised in this order, and each relies on those above it. memoryFolder
    // and audio need scratch, memory needs memoryFolder, and fingerprint needs audio to exist
    // already.
    const ScratchFolder scratch;
    const juce::File memoryFolder = scratch.folder.getChildFile ("files");
    const FileMemory memory { memoryFolder };
    const juce::File audio = scratch.file ("music/song.wav", "RIFF and some audio");
    // Taken from the contents before any test moves or changes the file.
    const juce::String fingerprint = content_fingerprint::of (audio);
    // Captures from the fixture's construction onward, so messages from every recall and remember
    // in a test are seen.
    LogCapture log;
};

// Returns the nested object under key, so an edit can change it in place inside the parsed record.
juce::DynamicObject& child (juce::DynamicObject& object, const char* key)
{
    return *object.getProperty (key).getDynamicObject();
}

juce::DynamicObject& firstLoop (juce::DynamicObject& record)
{
    return *record.getProperty ("loops")[0].getDynamicObject();
}
} // namespace

TEST_F (FileMemoryTest, EveryFieldComesBackAsRemembered)
{
    // Comparing the recalled optional with a record fails when nothing was recalled, so this first
    // check holds the empty case apart.
    EXPECT_FALSE (memory.recall (fingerprint).has_value()) << "nothing kept yet";
    EXPECT_TRUE (log.messages.isEmpty()) << "a file met for the first time is no problem";

    // The defaults (no loops, none active, no path) too, and each write replaces the last.
    for (const auto& record : { everyFieldSet (audio), FileRecord() })
    {
        ASSERT_TRUE (memory.remember (fingerprint, record).wasOk());
        // Each round overwrites the previous round's record, first the full one and then the
        // defaults.
        EXPECT_EQ (memory.recall (fingerprint), record);
    }
    // Checked without recursion, the folder holds exactly the one record file.
    EXPECT_EQ (memoryFolder.findChildFiles (juce::File::findFilesAndDirectories, false),
               juce::Array<juce::File> { memory.recordFile (fingerprint) })
        << "one file per audio file, no temporary left";
    EXPECT_TRUE (log.messages.isEmpty()) << log.messages.joinIntoString ("\n");
}

// Kept as seconds, every frame comes back as itself at the rate it was taken at, through the
// JSON writer's digits (it keeps 16 significant ones below a million seconds), up to ten hours in.
TEST_F (FileMemoryTest, TimesGiveBackTheSameFrameAtAnyRate)
{
    for (const double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        // The last frame of ten hours. At 192000 Hz this is 192000 × 36000 − 1 = 6911999999, past
        // the 32-bit range, hence int64.
        const auto lastFrame = (juce::int64) rate * 36000 - 1;
        // Frames from the start, the middle and lastFrame − 1, so that frame + 1 is still within
        // the ten hours.
        for (const juce::int64 frame : { (juce::int64) 0, (juce::int64) 1, (juce::int64) 123457, (juce::int64) 98765431, lastFrame - 1 })
        {
            SCOPED_TRACE (juce::String (frame) + " at " + juce::String (rate) + " Hz");
            FileRecord record;
            // secondsAt turns a frame into seconds and frameAt turns seconds back. The round trip
            // must survive writing to JSON and reading back.
            record.loops = { { "bar", FileRecord::secondsAt (frame, rate), FileRecord::secondsAt (frame + 1, rate) } };
            // Mirrors the frame from the end, so that each record checks one time near the start
            // and one near the end.
            record.position = FileRecord::secondsAt (lastFrame - frame, rate);
            ASSERT_TRUE (memory.remember (fingerprint, record).wasOk());

            const auto recalled = memory.recall (fingerprint);
            ASSERT_TRUE (recalled.has_value());
            EXPECT_EQ (FileRecord::frameAt (recalled->loops[0].start, rate), frame);
            EXPECT_EQ (FileRecord::frameAt (recalled->loops[0].end, rate), frame + 1);
            EXPECT_EQ (FileRecord::frameAt (recalled->position, rate), lastFrame - frame);
        }
    }
}

// What is no record of this program's, or cannot be read at all, is left out whole, quickly and
// without a crash: a file that never ends, nesting that would overflow the stack.
TEST_F (FileMemoryTest, UnreadableOrForeignRecordsAreIgnoredWithAMessage)
{
    // A valid record's JSON text, kept as the source for the truncated and edited cases.
    const auto whole = juce::JSON::toString (file_record_json::toJson (everyFieldSet (audio)));
    const auto file = memory.recordFile (fingerprint);
    const auto path = file.getFullPathName().toStdString();
    struct Case
    {
        const char* what;
        std::function<void()> place;
        const char* reason;
    };
    // Each case gets a lambda that places the file when called. t is captured by value so that it
    // outlives this call.
    const auto text = [&] (juce::String t) { return [&, t] { file.replaceWithText (t); }; };
    const auto edited = [&] (std::function<void (juce::DynamicObject&)> edit)
    {
        return [&, edit]
        {
            auto json = juce::JSON::parse (whole);
            edit (*json.getDynamicObject());
            file.replaceWithText (juce::JSON::toString (json));
        };
    };
    // Puts a symbolic link where the record file belongs, pointing at target.
    const auto linkTo = [&] (const char* target) { return [&, target] { ASSERT_EQ (::symlink (target, path.c_str()), 0); }; };

    // An empty reason matches any message, so the not-JSON and truncated cases only check the
    // message's prefix. Nesting of 200000 levels must be refused at 64 instead of being parsed,
    // and /dev/zero must be refused by its file type, since reading it would never end.
    const Case cases[] = {
        { "empty", text (""), "the record is not an object" },
        { "not JSON", text ("<?xml version=\"1.0\"?><prop/>"), "" },
        { "truncated", text (whole.substring (0, whole.length() / 2)), "" },
        { "a list", text ("[1, 2]"), "the record is not an object" },
        { "another format", edited ([] (auto& o) { o.setProperty ("format", "other-program"); }), "not a varnel-file-memory record" },
        { "no format", edited ([] (auto& o) { o.removeProperty ("format"); }), "not a varnel-file-memory record" },
        { "the version as text", edited ([] (auto& o) { o.setProperty ("version", "1"); }), "its version is not a whole number from 1 on" },
        { "version 0", edited ([] (auto& o) { o.setProperty ("version", 0); }), "its version is not a whole number from 1 on" },
        { "nested 200000 deep", text ("{\"loops\": " + juce::String::repeatedString ("[", 200000)), "it nests deeper than 64 levels" },
        { "a number of 19 digits", text ("{\"version\": 1, \"speed\": 2222222222222222222}"), "it holds a number of more than 18 digits" },
        { "larger than a megabyte", edited ([] (auto& o) { o.setProperty ("padding", juce::String::repeatedString (" ", 1 << 20)); }), "it is larger than 1.0 MB" },
        { "a link to an endless device", linkTo ("/dev/zero"), "it is not a regular file" },
        { "a FIFO", [&] { ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0); }, "it is not a regular file" },
        { "a folder", [&] { file.createDirectory(); }, "it is not a regular file" },
    };

    // The folder is created once. Each case removes what it placed before the next one.
    memoryFolder.createDirectory();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        log.messages.clear();
        c.place();

        EXPECT_FALSE (memory.recall (fingerprint).has_value());
        // Exactly one message per refused record, however many faults it has.
        ASSERT_EQ (log.messages.size(), 1);
        EXPECT_TRUE (log.messages[0].startsWith ("Ignored the settings kept in " + file.getFullPathName() + ": ")) << log.messages[0];
        EXPECT_TRUE (log.messages[0].contains (c.reason)) << log.messages[0];
        // The folder case needs a recursive delete. Any other case leaves a file or a link.
        ASSERT_TRUE (file.isDirectory() ? file.deleteRecursively() : file.deleteFile());
    }

    // Brackets in text are text, however many.
    auto bracketed = everyFieldSet (audio);
    // A thousand opening brackets inside a name must not count as nesting. Writing it also
    // replaces the file the last case removed.
    bracketed.loops[0].name = juce::String::repeatedString ("[", 1000);
    ASSERT_TRUE (memory.remember (fingerprint, bracketed).wasOk()) << "the next save mends it";
    EXPECT_EQ (memory.recall (fingerprint), bracketed);
}

// A field that cannot be read is left at its default and said; every other field stands, and the
// next save keeps them.
TEST_F (FileMemoryTest, ABadFieldIsDroppedAndTheRestKept)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::DynamicObject&)> edit;
        std::function<void (FileRecord&)> expected; // from everyFieldSet
        const char* reason;
    };
    // A default record, whose fields are what a dropped field falls back to.
    const FileRecord defaults;
    // Each edit breaks one field, and expected says which fields of everyFieldSet go back to their
    // defaults. Removing loop 0 shifts the active loop from 1 to 0. Removing loop 1 clears the
    // active loop, and that gives two reasons joined by "; ".
    const Case cases[] = {
        { "a field missing", [] (auto& o) { o.removeProperty ("speed"); }, [&] (auto& r) { r.speed = defaults.speed; }, "speed is not a number" },
        { "a pitch as text", [] (auto& o) { child (o, "a").setProperty ("pitch", "high"); }, [&] (auto& r) { r.a.pitch = defaults.a.pitch; }, "a.pitch is not a number" },
        { "a non-finite number", [] (auto& o) { o.setProperty ("mix", std::numeric_limits<double>::infinity()); }, [&] (auto& r) { r.mix = defaults.mix; }, "mix is not a number" },
        { "a configuration as a number", [] (auto& o) { o.setProperty ("b", 3); }, [&] (auto& r) { r.b = defaults.b; }, "b is not an object" },
        { "a switch as a number", [] (auto& o) { o.setProperty ("naturalise", 1); }, [&] (auto& r) { r.naturalise = defaults.naturalise; }, "naturalise is not true or false" },
        { "the trainer's switch as text", [] (auto& o) { child (o, "trainer").setProperty ("on", "yes"); }, [&] (auto& r) { r.trainer = defaults.trainer; }, "trainer.on is not true or false" },
        { "repeats not whole", [] (auto& o) { child (o, "trainer").setProperty ("everyRepeats", 2.5); }, [&] (auto& r) { r.trainer = defaults.trainer; }, "trainer.everyRepeats is not a whole number" },
        { "a trainer too slow", [] (auto& o) { child (o, "trainer").setProperty ("startPercent", 10); }, [&] (auto& r) { r.trainer = defaults.trainer; }, "trainer: START 10 is outside 25..400" },
        { "a trainer stepping away", [] (auto& o) { child (o, "trainer").setProperty ("stepPercent", -2.5); }, [&] (auto& r) { r.trainer = defaults.trainer; }, "trainer: STEP -2.5 moves away from TARGET 110" },
        { "a trainer never repeating", [] (auto& o) { child (o, "trainer").setProperty ("everyRepeats", 0); }, [&] (auto& r) { r.trainer = defaults.trainer; }, "trainer.everyRepeats is not 1..1000" },
        { "the trainer as a list", [] (auto& o) { o.setProperty ("trainer", juce::Array<juce::var>()); }, [&] (auto& r) { r.trainer = defaults.trainer; }, "trainer is not an object" },
        { "loops as an object", [] (auto& o) { o.setProperty ("loops", new juce::DynamicObject()); }, [&] (auto& r) { r.loops.clear(); r.activeLoop.reset(); }, "loops is not a list" },
        // One bad loop goes alone; the active loop is still the one it named.
        { "a loop as a number", [] (auto& o) { o.getProperty ("loops").getArray()->set (0, 7); }, [] (auto& r) { r.loops.erase (r.loops.begin()); r.activeLoop = 0; }, "loops[0] is not an object" },
        { "a loop's name as a number", [] (auto& o) { firstLoop (o).setProperty ("name", 5); }, [] (auto& r) { r.loops.erase (r.loops.begin()); r.activeLoop = 0; }, "loops[0].name is not text" },
        { "a loop ending at its start", [] (auto& o) { firstLoop (o).setProperty ("end", 0.5); }, [] (auto& r) { r.loops.erase (r.loops.begin()); r.activeLoop = 0; }, "loops[0].end is not after its start" },
        { "a loop ending before its start", [] (auto& o) { firstLoop (o).setProperty ("end", 0.25); }, [] (auto& r) { r.loops.erase (r.loops.begin()); r.activeLoop = 0; }, "loops[0].end is not after its start" },
        { "a loop before the file", [] (auto& o) { firstLoop (o).setProperty ("start", -1.0); }, [] (auto& r) { r.loops.erase (r.loops.begin()); r.activeLoop = 0; }, "loops[0].start is before the file's start" },
        { "the active loop dropped", [] (auto& o) { o.getProperty ("loops").getArray()->set (1, 7); }, [] (auto& r) { r.loops.erase (r.loops.begin() + 1); r.activeLoop.reset(); }, "loops[1] is not an object; activeLoop is not one of the loops" },
        { "an active loop past the last", [] (auto& o) { o.setProperty ("activeLoop", 3); }, [] (auto& r) { r.activeLoop.reset(); }, "activeLoop is not one of the loops" },
        { "a negative active loop", [] (auto& o) { o.setProperty ("activeLoop", -1); }, [] (auto& r) { r.activeLoop.reset(); }, "activeLoop is not one of the loops" },
        { "a position before the file", [] (auto& o) { o.setProperty ("position", -0.5); }, [&] (auto& r) { r.position = defaults.position; }, "position is before the file's start" },
        { "a standstill", [] (auto& o) { o.setProperty ("speed", 0); }, [&] (auto& r) { r.speed = defaults.speed; }, "speed 0% is neither a forwards nor a backwards speed" },
        { "a speed in the gap", [] (auto& o) { o.setProperty ("speed", 24.5); }, [&] (auto& r) { r.speed = defaults.speed; }, "speed 24.5% is neither a forwards nor a backwards speed" },
        { "too fast", [] (auto& o) { o.setProperty ("speed", 400.5); }, [&] (auto& r) { r.speed = defaults.speed; }, "speed 400.5% is neither a forwards nor a backwards speed" },
        { "too fast backwards", [] (auto& o) { o.setProperty ("speed", -150); }, [&] (auto& r) { r.speed = defaults.speed; }, "speed -150% is neither a forwards nor a backwards speed" },
        { "a relative audio path", [] (auto& o) { o.setProperty ("audioFile", "music/song.wav"); }, [] (auto& r) { r.audioFile = juce::File(); }, "audioFile is not an absolute path" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        log.messages.clear();
        // Each case rewrites the file from the full record, so edits from earlier cases do not
        // carry over.
        placeRecord (c.edit);
        auto expected = everyFieldSet (audio);
        c.expected (expected);

        EXPECT_EQ (memory.recall (fingerprint), expected);
        ASSERT_EQ (log.messages.size(), 1);
        // One message holds every reason, after the record file's path.
        EXPECT_EQ (log.messages[0], "Left at their defaults some settings kept in " + memory.recordFile (fingerprint).getFullPathName() + ": " + c.reason)
            << log.messages[0];
    }

    // Each bad field is said; the next save writes what was kept.
    log.messages.clear();
    // Two bad fields give two reasons. The expected order, position before mix, is the reader's
    // order, not the order of the edits.
    placeRecord ([] (auto& o) { o.setProperty ("mix", "half"); o.setProperty ("position", -1); });
    const auto kept = memory.recall (fingerprint);
    ASSERT_TRUE (kept.has_value());
    EXPECT_TRUE (log.messages[0].endsWith (": position is before the file's start; mix is not a number")) << log.messages[0];
    // Saving what was recalled writes the defaults in place of the bad fields, so a recall
    // afterwards equals it and logs nothing new.
    ASSERT_TRUE (memory.remember (fingerprint, *kept).wasOk());
    EXPECT_EQ (memory.recall (fingerprint), kept);
}

// A later version may keep what this one does not know: its record is read as far as this one
// can, said once, and never replaced.
TEST_F (FileMemoryTest, ARecordOfALaterVersionIsReadAndNeverReplaced)
{
    // Version 2, a speed of 500 that is out of range even there, and a field this version does not
    // know.
    placeRecord ([] (auto& o) { o.setProperty ("version", 2); o.setProperty ("speed", 500); o.setProperty ("colour", "red"); });
    // Kept byte for byte, to show that later saves leave the file as it was.
    const auto written = memory.recordFile (fingerprint).loadFileAsString();
    auto expected = everyFieldSet (audio);
    // Only the out-of-range speed goes back to its default. The unknown field is ignored.
    expected.speed = FileRecord().speed;

    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE ("opening " + std::to_string (opening));
        EXPECT_EQ (memory.recall (fingerprint), expected);
        // The notice comes with the first recall only. The second recall of the same record brings
        // none.
        const auto notices = memory.takeNotices();
        if (opening == 0)
        {
            ASSERT_EQ (notices.size(), 1);
            EXPECT_EQ (notices[0], "The settings of song.wav were kept by a later version of Varnel: they are used as far as "
                                   "this version knows them, and changes to them are not kept.");
        }
        else
        {
            EXPECT_TRUE (notices.isEmpty()) << "said once";
        }
        // remember reports success, but the file stays as written.
        EXPECT_TRUE (memory.remember (fingerprint, FileRecord()).wasOk());
        EXPECT_EQ (memory.recordFile (fingerprint).loadFileAsString(), written);
    }
}

// A setting past its control's end reads as that end; the rest of the record stands.
TEST_F (FileMemoryTest, SettingsPastTheirRangeAreClamped)
{
    struct Case
    {
        std::function<void (juce::DynamicObject&)> edit;
        std::function<void (FileRecord&)> expected;
    };
    // Pitch stops at 24 and formant at −24, mix at 0 and 1, and fine tuning at ±50 cents.
    const Case cases[] = {
        { [] (auto& o) { child (o, "a").setProperty ("pitch", 30); }, [] (auto& r) { r.a.pitch = 24.0; } },
        { [] (auto& o) { child (o, "b").setProperty ("formant", -24.5); }, [] (auto& r) { r.b.formant = -24.0; } },
        { [] (auto& o) { o.setProperty ("mix", 1.5); }, [] (auto& r) { r.mix = 1.0; } },
        { [] (auto& o) { o.setProperty ("mix", -0.1); }, [] (auto& r) { r.mix = 0.0; } },
        { [] (auto& o) { o.setProperty ("fineTuneCents", 80); }, [] (auto& r) { r.fineTuneCents = 50.0; } },
        { [] (auto& o) { o.setProperty ("fineTuneCents", -50.5); }, [] (auto& r) { r.fineTuneCents = -50.0; } },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE ("case " + std::to_string (i));
        placeRecord (cases[i].edit);
        auto expected = everyFieldSet (audio);
        cases[i].expected (expected);
        EXPECT_EQ (memory.recall (fingerprint), expected);
    }
    // Clamping is silent, unlike a dropped field.
    EXPECT_TRUE (log.messages.isEmpty()) << log.messages.joinIntoString ("\n");
}

TEST_F (FileMemoryTest, ARecordFollowsItsFileByContentsNotByName)
{
    // The fingerprint is 64 characters long.
    ASSERT_EQ (fingerprint.length(), 64);
    ASSERT_TRUE (memory.remember (fingerprint, everyFieldSet (audio)).wasOk());

    // Another folder, another name and another extension, with the same bytes.
    const auto moved = scratch.folder.getChildFile ("elsewhere/renamed.flac");
    moved.getParentDirectory().createDirectory();
    ASSERT_TRUE (audio.moveFileTo (moved));
    const auto recalled = memory.recall (content_fingerprint::of (moved));
    ASSERT_TRUE (recalled.has_value());
    // The recalled path is the one kept in the record, not the file's new place.
    EXPECT_EQ (recalled->audioFile, audio) << "the path is only a hint";

    // Any changed byte, or a different length, is another file.
    for (const auto& changed : { juce::String ("Riff and some audio"), juce::String ("RIFF and some audi0"),
                                 juce::String ("RIFF and some audio "), juce::String ("RIFF and some audi") })
    {
        // Each text changes the case of one byte, one byte itself, or the length by one byte
        // either way.
        moved.replaceWithText (changed);
        EXPECT_NE (content_fingerprint::of (moved), fingerprint) << changed;
        EXPECT_FALSE (memory.recall (content_fingerprint::of (moved)).has_value()) << changed;
    }
}

// Past a megabyte only chunks are read, from the first byte to the last: a change in them or in
// the length is seen, one between them is not (what keeps an hour of audio quick).
TEST_F (FileMemoryTest, ALongFileIsKnownByItsLengthAndSampledChunks)
{
    const auto file = scratch.folder.getChildFile ("long.wav");
    // 64 MiB, far past the one-megabyte threshold at which only chunks are read.
    const auto length = (juce::int64) 64 * 1024 * 1024;
    // The file of that length with 'R' first and the byte at the offset, zeros elsewhere.
    const auto fingerprintWith = [&] (juce::int64 offset, char byte, juce::int64 fileLength)
    {
        file.deleteFile();
        file.create();
        // Extends the new empty file with zero bytes to the given length.
        std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) fileLength);
        {
            // Writing 'R' at 0 and then the byte at offset. When offset is 0, the byte overwrites
            // the 'R'. The stream is closed at the end of the block, before the fingerprint is
            // taken.
            juce::FileOutputStream out (file);
            out.setPosition (0);
            out.writeByte ('R');
            out.setPosition (offset);
            out.writeByte (byte);
        }
        return content_fingerprint::of (file);
    };
    const auto original = fingerprintWith (0, 'R', length);
    ASSERT_EQ (original.length(), 64);

    EXPECT_EQ (fingerprintWith (0, 'R', length), original) << "the same contents, the same name";
    EXPECT_NE (fingerprintWith (0, 'r', length), original) << "first byte";
    EXPECT_NE (fingerprintWith (length - 1, 'x', length), original) << "last byte";
    EXPECT_NE (fingerprintWith (0, 'R', length + 1), original) << "length";
    // The byte at one MiB falls between the sampled chunks, so the fingerprint does not change.
    EXPECT_EQ (fingerprintWith (1024 * 1024, 'x', length), original) << "between chunks";
}

TEST_F (FileMemoryTest, AnUnreadableFileHasNoFingerprintAndNoRecord)
{
    // A missing file, a folder and an empty File all give an empty fingerprint.
    for (const auto& file : { scratch.folder.getChildFile ("missing.wav"), scratch.folder, juce::File() })
        EXPECT_EQ (content_fingerprint::of (file), "") << file.getFullPathName();

    EXPECT_FALSE (memory.recall ("").has_value());
    // A name holding a path is refused as a fingerprint, so recall never reads outside the memory
    // folder through it.
    EXPECT_FALSE (memory.recall ("../files/x").has_value()) << "not a fingerprint";
    const auto result = memory.remember ("", everyFieldSet (audio));
    EXPECT_TRUE (result.failed());
    // The message names the record's audioFile, since there is no fingerprint to name.
    EXPECT_EQ (result.getErrorMessage(), "Cannot keep the settings of " + audio.getFullPathName() + ": the file could not be read");
    EXPECT_FALSE (memoryFolder.exists()) << "nothing written";
}

namespace
{
class FailedWrite : public FileMemoryTest
{
protected:
    // Writes a record, breaks writing, and checks that a second record fails to replace the first
    // and says where; once writing is mended the second is written.
    void expectPreviousRecordKept (const std::function<void()>& breakWriting, const std::function<void()>& mendWriting)
    {
        // The first record is written while writing still works, and its text is kept to compare.
        ASSERT_TRUE (memory.remember (fingerprint, everyFieldSet (audio)).wasOk());
        const auto before = memory.recordFile (fingerprint).loadFileAsString();

        breakWriting();
        const auto result = memory.remember (fingerprint, FileRecord());
        // Writing is mended before any check, so a failed EXPECT cannot leave the folder broken.
        // An ASSERT inside either lambda only leaves that lambda.
        mendWriting();

        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), "Could not write the settings to " + memory.recordFile (fingerprint).getFullPathName());
        EXPECT_EQ (memory.recordFile (fingerprint).loadFileAsString(), before);
        EXPECT_EQ (memory.recall (fingerprint), everyFieldSet (audio));
        // The folder holds only the previous record.
        EXPECT_EQ (memoryFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file left";

        ASSERT_TRUE (memory.remember (fingerprint, FileRecord()).wasOk());
        EXPECT_EQ (memory.recall (fingerprint), FileRecord());
    }
};
} // namespace

// The superuser writes into read-only folders: as one, the test writes as "nobody" meanwhile.
TEST_F (FailedWrite, InAReadOnlyFolderKeepsThePreviousRecord)
{
    const auto user = ::geteuid();
    // Only the effective user id changes, so the test can switch back to root.
    const uid_t nobody = 65534;
    expectPreviousRecordKept (
        [&]
        {
            ASSERT_TRUE (memoryFolder.setReadOnly (true));
            // Only root needs to switch, because a normal user is already refused by the read-only
            // folder.
            if (user == 0)
            {
                ASSERT_EQ (::seteuid (nobody), 0);
            }
        },
        [&]
        {
            if (user == 0)
            {
                // Root is taken back first, so that the folder's read-only flag can be cleared.
                ASSERT_EQ (::seteuid (0), 0);
            }
            ASSERT_TRUE (memoryFolder.setReadOnly (false));
        });
}

// A full disk cuts the write short, as the file size limit does here.
TEST_F (FailedWrite, CutShortKeepsThePreviousRecord)
{
    rlimit original {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &original), 0);
    // SIGXFSZ would end the process when a write passes the limit. Ignoring it makes the write
    // fail with an error instead.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);

    expectPreviousRecordKept (
        [&]
        {
            rlimit limited = original;
            // Only the soft limit is lowered, to 100 bytes, so setting the original limit back
            // later is allowed.
            limited.rlim_cur = 100;
            ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limited), 0);
        },
        [&] { ::setrlimit (RLIMIT_FSIZE, &original); });

    // The handler is put back only after writing has been mended.
    std::signal (SIGXFSZ, previousHandler);
}
