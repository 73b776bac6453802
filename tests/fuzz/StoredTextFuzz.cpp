// The application's stored text, as any bytes on disk may hold it: a file's record and the
// preferences file are read without a crash, a hang, a stack overflow or a sanitizer report, and
// a record that was read is written out and read back as a record.

#include "BoundedParse.h"
#include "FileRecordJson.h"
#include "Preferences.h"

#include <cstddef>
#include <cstdint>

namespace
{
// As FileMemory reads it: only valid UTF-8 reaches the parser.
void readAsRecord (const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);
    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return;
    const auto text = juce::String::fromUTF8 (bytes, (int) size);
    juce::var json;
    if (bounded_parse::json (text, json).failed())
        return;
    const auto reading = file_record_json::readRecord (json);
    if (! reading.record)
        return;
    // Times may lose their last digit in the writing (a loop one double long may not come back),
    // but what was kept must read back as a record of this version.
    juce::var written;
    if (bounded_parse::json (juce::JSON::toString (file_record_json::toJson (*reading.record)), written).failed())
        __builtin_trap();
    const auto again = file_record_json::readRecord (written);
    if (! again.record || again.newer)
        __builtin_trap();
}

// Through the file, as the application reads it at its start: the damaged ones are set aside.
void readAsPreferences (const std::uint8_t* data, std::size_t size)
{
    static const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                         .getChildFile ("varnel-stored-text-fuzz-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
    folder.deleteRecursively();
    folder.createDirectory();
    folder.getChildFile ("VarnelProperties.xml").replaceWithData (data, size);

    Preferences preferences (folder);
    preferences.recentFiles();
    preferences.engineMode();
    preferences.dialogFolder ("open");
    preferences.takeNotices();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    readAsRecord (data, size);
    readAsPreferences (data, size);
    return 0;
}
