/*
 * Turns a FileRecord into a JSON var and back. toJson writes every field under the format name and
 * version. readRecord walks the object through Fields, whose getters throw Unusable with a reason
 * named by the field's path, and Reader::take catches each field's throw, leaving that field at
 * its default and adding the reason to dropped. A throw outside take, from a top level that is not
 * an object or from versionOf, refuses the whole record. isNewer runs only the version check.
 */
#include "FileRecordJson.h"
#include "SpeedTrainer.h"

#include <cmath>

namespace file_record_json
{
namespace
{
// Thrown by the readers below: by a field's, caught for that field; by the record's, for the record.
struct Unusable
{
    juce::String reason;
};

// The fields of one JSON object, named in the reasons by their path ("a.pitch", "loops[1].end").
class Fields
{
public:
    Fields (juce::var json, juce::String path) : object (std::move (json)), path (std::move (path))
    {
        if (object.getDynamicObject() == nullptr) // an array is an object to var
            throw Unusable { (this->path.isEmpty() ? "the record" : this->path) + " is not an object" };
    }

    const juce::var& operator[] (const char* key) const { return object[key]; }

    juce::String name (const char* key) const { return path.isEmpty() ? juce::String (key) : path + "." + key; }

    double number (const char* key) const
    {
        const auto& value = object[key];
        // Only JSON numbers pass. A string such as "70", a boolean, a missing key (void), NaN and
        // infinity are all refused.
        if (! (value.isInt() || value.isInt64() || value.isDouble()) || ! std::isfinite ((double) value))
            throw Unusable { name (key) + " is not a number" };
        return value;
    }

    double clamped (const char* key, double lowest, double highest) const
    {
        // A value out of range is clamped, not refused: a pitch of 30 reads as 24.
        return juce::jlimit (lowest, highest, number (key));
    }

    juce::int64 wholeNumber (const char* key) const
    {
        const auto value = number (key);
        // 3.0 passes and 3.5 does not. The bound keeps the value exact in a double and within
        // juce::int64 for the cast.
        if (value != std::floor (value) || std::abs (value) > 1.0e15)
            throw Unusable { name (key) + " is not a whole number" };
        return (juce::int64) value;
    }

    bool boolean (const char* key) const
    {
        if (! object[key].isBool())
            throw Unusable { name (key) + " is not true or false" };
        return object[key];
    }

    juce::String text (const char* key) const
    {
        if (! object[key].isString())
            throw Unusable { name (key) + " is not text" };
        return object[key].toString();
    }

    // A child that is missing or is not an object throws from the constructor, named by its path,
    // as in "a is not an object".
    Fields child (const char* key) const { return { object[key], name (key) }; }

private:
    juce::var object; // shares the parsed object: a copy costs a reference count
    juce::String path;
};

juce::var configurationJson (const FileRecord::Configuration& configuration)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("pitch", configuration.pitch);
    object->setProperty ("formant", configuration.formant);
    return object.release();
}

// Reads a record field by field: a field that cannot be read is left at its default and said,
// the others stand.
class Reader
{
public:
    template <typename Value, typename Read>
    void take (Value& into, Read&& read)
    {
        try
        {
            // into is assigned only when read returns, so after a throw it keeps the default it
            // had.
            into = read();
        }
        catch (const Unusable& unusable)
        {
            dropped.add (unusable.reason);
        }
    }

    juce::StringArray dropped;
};

void readConfiguration (Reader& reader, const Fields& record, const char* key, FileRecord::Configuration& configuration)
{
    constexpr auto limit = FileRecord::semitoneLimit;
    // Fields cannot be default-made, so the child is held in an optional that stays empty when the
    // child is unusable. The configuration then keeps both of its defaults under a single reason.
    std::optional<Fields> fields;
    reader.take (fields, [&] { return record.child (key); });
    if (! fields)
        return;
    reader.take (configuration.pitch, [&] { return fields->clamped ("pitch", -limit, limit); });
    reader.take (configuration.formant, [&] { return fields->clamped ("formant", -limit, limit); });
}

juce::var trainerJson (const FileRecord::SpeedTrainer& trainer)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("startPercent", trainer.startPercent);
    object->setProperty ("stepPercent", trainer.stepPercent);
    object->setProperty ("everyRepeats", trainer.everyRepeats);
    object->setProperty ("targetPercent", trainer.targetPercent);
    object->setProperty ("on", trainer.on);
    return object.release();
}

// The settings hang together (a step must lead to the target): the trainer is taken whole,
// with the reason the trainer itself gives, or not at all.
FileRecord::SpeedTrainer readTrainer (const Fields& fields)
{
    const auto every = fields.wholeNumber ("everyRepeats");
    // Checked before the cast to int, so a huge whole number is refused instead of wrapping.
    if (every < 1 || every > SpeedTrainer::mostRepeats)
        throw Unusable { fields.name ("everyRepeats") + " is not 1.." + juce::String (SpeedTrainer::mostRepeats) };

    // A throw from any of these five fields goes to the caller's take, so the trainer is dropped
    // whole.
    FileRecord::SpeedTrainer trainer { fields.number ("startPercent"), fields.number ("stepPercent"), (int) every,
                                       fields.number ("targetPercent"), fields.boolean ("on") };
    // make only checks the settings: the trainer returned is the one read, not the one make built.
    const auto made = SpeedTrainer::make (trainer.startPercent, trainer.stepPercent, trainer.everyRepeats, trainer.targetPercent);
    if (! made.trainer)
        throw Unusable { "trainer: " + juce::String (made.error) };
    return trainer;
}

juce::var loopsJson (const std::vector<FileRecord::Loop>& loops)
{
    juce::Array<juce::var> array;
    for (const auto& loop : loops)
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("name", loop.name);
        object->setProperty ("start", loop.start);
        object->setProperty ("end", loop.end);
        array.add (object.release());
    }
    return array;
}

FileRecord::Loop readLoop (const Fields& fields)
{
    FileRecord::Loop loop { fields.text ("name"), fields.number ("start"), fields.number ("end") };
    if (loop.start < 0.0)
        throw Unusable { fields.name ("start") + " is before the file's start" };
    // A loop starting at 2 and ending at 2 is refused, because a loop must have length.
    if (loop.end <= loop.start)
        throw Unusable { fields.name ("end") + " is not after its start" };
    return loop;
}

// Each loop is kept or dropped on its own; the active loop is the one it named, when that one
// was kept.
void readLoops (Reader& reader, const Fields& fields, FileRecord& record)
{
    const auto* array = fields["loops"].getArray();
    if (array == nullptr)
    {
        // With no list, no loops are kept and activeLoop is not read, since it could name none of
        // them.
        reader.dropped.add ("loops is not a list");
        return;
    }
    // keptAs maps each index on disk to its index in record.loops. Loops [good, bad, good] give
    // {0, none, 1}, so an activeLoop of 2 becomes 1 and an activeLoop of 1 is dropped.
    std::vector<std::optional<size_t>> keptAs;
    for (int i = 0; i < array->size(); ++i)
    {
        std::optional<FileRecord::Loop> loop;
        reader.take (loop, [&] { return readLoop ({ array->getReference (i), "loops[" + juce::String (i) + "]" }); });
        keptAs.push_back (loop ? std::optional<size_t> (record.loops.size()) : std::nullopt);
        if (loop)
            record.loops.push_back (std::move (*loop));
    }

    // An absent activeLoop means there is no active loop, and nothing is reported.
    if (fields["activeLoop"].isVoid())
        return;
    reader.take (record.activeLoop, [&] {
        const auto index = fields.wholeNumber ("activeLoop");
        if (index < 0 || index >= (juce::int64) keptAs.size() || ! keptAs[(size_t) index])
            throw Unusable { "activeLoop is not one of the loops" };
        return keptAs[(size_t) index];
    });
}

juce::File readAudioFile (const Fields& fields)
{
    const auto path = fields.text ("audioFile");
    // An empty path is what toJson writes for a default juce::File, so it reads back as no file.
    if (path.isEmpty())
        return {};
    // A relative path drops this field alone; the rest of the record stands.
    if (! juce::File::isAbsolutePath (path))
        throw Unusable { "audioFile is not an absolute path" };
    return juce::File (path);
}

double readSpeed (const Fields& fields)
{
    const auto speed = fields.number ("speed");
    const bool forwards = speed >= FileRecord::slowestForwards && speed <= FileRecord::fastestForwards;
    const bool backwards = speed >= FileRecord::fastestBackwards && speed <= FileRecord::slowestBackwards;
    // No speed lies between the two ranges, so 10 and -10 are refused, and so is 500. Unlike mix,
    // speed is never clamped.
    if (! forwards && ! backwards)
        throw Unusable { "speed " + juce::String (speed) + "% is neither a forwards nor a backwards speed" };
    return speed;
}

double readPosition (const Fields& fields)
{
    const auto position = fields.number ("position");
    if (position < 0.0)
        throw Unusable { "position is before the file's start" };
    return position;
}

// The version written, when the JSON is a record of this program's at all.
int versionOf (const Fields& fields)
{
    // JSON without this format name, such as another program's file, refuses the whole record,
    // because this check runs outside any take.
    if (fields["format"] != juce::var (formatName))
        throw Unusable { "it is not a " + juce::String (formatName) + " record" };
    const auto& written = fields["version"];
    // The version must be a JSON integer from 1 on, so 2.5 and "2" are refused.
    if (! written.isInt() || (int) written < 1)
        throw Unusable { "its version is not a whole number from 1 on" };
    return written;
}

Reading read (const Fields& fields)
{
    Reading reading;
    // A record of a later version is still read. Keys this version knows are taken, any others are
    // passed over, and newer tells recall to give notice.
    reading.newer = versionOf (fields) > version;

    Reader reader;
    FileRecord record;
    reader.take (record.audioFile, [&] { return readAudioFile (fields); });
    readLoops (reader, fields, record);
    reader.take (record.position, [&] { return readPosition (fields); });
    readConfiguration (reader, fields, "a", record.a);
    readConfiguration (reader, fields, "b", record.b);
    reader.take (record.mix, [&] { return fields.clamped ("mix", 0.0, 1.0); });
    reader.take (record.speed, [&] { return readSpeed (fields); });
    reader.take (record.naturalise, [&] { return fields.boolean ("naturalise"); });
    reader.take (record.looping, [&] { return fields.boolean ("loop"); });
    reader.take (record.fineTuneCents, [&] {
        return fields.clamped ("fineTuneCents", -FileRecord::fineTuneLimitCents, FileRecord::fineTuneLimitCents);
    });
    std::optional<Fields> trainer;
    // A trainer that is not an object adds one reason, readTrainer is skipped and the defaults
    // stay.
    reader.take (trainer, [&] { return fields.child ("trainer"); });
    if (trainer)
        reader.take (record.trainer, [&] { return readTrainer (*trainer); });

    reading.record = std::move (record);
    reading.dropped = std::move (reader.dropped);
    return reading;
}
} // namespace

juce::var toJson (const FileRecord& record)
{
    auto object = std::make_unique<juce::DynamicObject>();
    // Every key written here must match the key read looks for, or that setting comes back at its
    // default.
    object->setProperty ("format", formatName);
    object->setProperty ("version", version);
    object->setProperty ("audioFile", record.audioFile.getFullPathName());
    object->setProperty ("loops", loopsJson (record.loops));
    object->setProperty ("activeLoop", record.activeLoop ? juce::var ((int) *record.activeLoop) : juce::var());
    object->setProperty ("position", record.position);
    object->setProperty ("a", configurationJson (record.a));
    object->setProperty ("b", configurationJson (record.b));
    object->setProperty ("mix", record.mix);
    object->setProperty ("speed", record.speed);
    object->setProperty ("naturalise", record.naturalise);
    object->setProperty ("loop", record.looping);
    object->setProperty ("fineTuneCents", record.fineTuneCents);
    object->setProperty ("trainer", trainerJson (record.trainer));
    return object.release();
}

Reading readRecord (const juce::var& json)
{
    try
    {
        return read (Fields (json, {}));
    }
    catch (const Unusable& unusable)
    {
        // A refused reading has no record and nothing in dropped; recall logs the refusal.
        Reading refused;
        refused.refusal = unusable.reason;
        return refused;
    }
}

bool isNewer (const juce::var& json)
{
    try
    {
        return versionOf (Fields (json, {})) > version;
    }
    catch (const Unusable&)
    {
        // Unreadable or foreign JSON counts as not newer, so remember writes over it.
        return false;
    }
}
} // namespace file_record_json
