#include "FileRecordJson.h"
#include "SpeedTrainer.h"

#include <cmath>

namespace file_record_json
{
namespace
{
// Thrown by the readers below, caught by readRecord: a record is taken whole or not at all.
struct Unusable
{
    juce::String reason;
};

// The fields of one JSON object, named in the reasons by their path ("a.pitch", "loops[1].end").
class Fields
{
public:
    Fields (const juce::var& object, juce::String path) : object (object), path (std::move (path))
    {
        if (object.getDynamicObject() == nullptr) // an array is an object to var
            throw Unusable { (this->path.isEmpty() ? "the record" : this->path) + " is not an object" };
    }

    const juce::var& operator[] (const char* key) const { return object[key]; }

    juce::String name (const char* key) const { return path.isEmpty() ? juce::String (key) : path + "." + key; }

    double number (const char* key) const
    {
        const auto& value = object[key];
        if (! (value.isInt() || value.isInt64() || value.isDouble()) || ! std::isfinite ((double) value))
            throw Unusable { name (key) + " is not a number" };
        return value;
    }

    double clamped (const char* key, double lowest, double highest) const
    {
        return juce::jlimit (lowest, highest, number (key));
    }

    juce::int64 wholeNumber (const char* key) const
    {
        const auto value = number (key);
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

    Fields child (const char* key) const { return { object[key], name (key) }; }

private:
    const juce::var& object;
    juce::String path;
};

juce::var configurationJson (const FileRecord::Configuration& configuration)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("pitch", configuration.pitch);
    object->setProperty ("formant", configuration.formant);
    return object.release();
}

FileRecord::Configuration readConfiguration (const Fields& fields)
{
    constexpr auto limit = FileRecord::semitoneLimit;
    return { fields.clamped ("pitch", -limit, limit), fields.clamped ("formant", -limit, limit) };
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

// Settings the trainer itself refuses reject the record, with its reason.
FileRecord::SpeedTrainer readTrainer (const Fields& fields)
{
    const auto every = fields.wholeNumber ("everyRepeats");
    if (every < 1 || every > SpeedTrainer::mostRepeats)
        throw Unusable { fields.name ("everyRepeats") + " is not 1.." + juce::String (SpeedTrainer::mostRepeats) };

    FileRecord::SpeedTrainer trainer { fields.number ("startPercent"), fields.number ("stepPercent"), (int) every,
                                       fields.number ("targetPercent"), fields.boolean ("on") };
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

std::vector<FileRecord::Loop> readLoops (const juce::var& json)
{
    const auto* array = json.getArray();
    if (array == nullptr)
        throw Unusable { "loops is not a list" };

    std::vector<FileRecord::Loop> loops;
    for (int i = 0; i < array->size(); ++i)
    {
        const Fields fields (array->getReference (i), "loops[" + juce::String (i) + "]");
        FileRecord::Loop loop { fields.text ("name"), fields.number ("start"), fields.number ("end") };
        if (loop.start < 0.0)
            throw Unusable { fields.name ("start") + " is before the file's start" };
        if (loop.end <= loop.start)
            throw Unusable { fields.name ("end") + " is not after its start" };
        loops.push_back (std::move (loop));
    }
    return loops;
}

std::optional<size_t> readActiveLoop (const Fields& fields, size_t loopCount)
{
    if (fields["activeLoop"].isVoid())
        return std::nullopt;

    const auto index = fields.wholeNumber ("activeLoop");
    if (index < 0 || index >= (juce::int64) loopCount)
        throw Unusable { "activeLoop is not one of the loops" };
    return (size_t) index;
}

juce::File readAudioFile (const Fields& fields)
{
    const auto path = fields.text ("audioFile");
    if (path.isEmpty())
        return {};
    if (! juce::File::isAbsolutePath (path))
        throw Unusable { "audioFile is not an absolute path" };
    return juce::File (path);
}

double readSpeed (const Fields& fields)
{
    const auto speed = fields.number ("speed");
    const bool forwards = speed >= FileRecord::slowestForwards && speed <= FileRecord::fastestForwards;
    const bool backwards = speed >= FileRecord::fastestBackwards && speed <= FileRecord::slowestBackwards;
    if (! forwards && ! backwards)
        throw Unusable { "speed " + juce::String (speed) + "% is neither a forwards nor a backwards speed" };
    return speed;
}

FileRecord read (const Fields& fields)
{
    if (fields["format"] != juce::var (formatName))
        throw Unusable { "it is not a " + juce::String (formatName) + " record" };
    if (! fields["version"].isInt() || (int) fields["version"] != version)
        throw Unusable { "its version is not " + juce::String (version) };

    FileRecord record;
    record.audioFile = readAudioFile (fields);
    record.loops = readLoops (fields["loops"]);
    record.activeLoop = readActiveLoop (fields, record.loops.size());
    record.position = fields.number ("position");
    if (record.position < 0.0)
        throw Unusable { "position is before the file's start" };
    record.a = readConfiguration (fields.child ("a"));
    record.b = readConfiguration (fields.child ("b"));
    record.mix = fields.clamped ("mix", 0.0, 1.0);
    record.speed = readSpeed (fields);
    record.naturalise = fields.boolean ("naturalise");
    record.looping = fields.boolean ("loop");
    record.fineTuneCents = fields.clamped ("fineTuneCents", -FileRecord::fineTuneLimitCents, FileRecord::fineTuneLimitCents);
    record.trainer = readTrainer (fields.child ("trainer"));
    return record;
}
} // namespace

juce::var toJson (const FileRecord& record)
{
    auto object = std::make_unique<juce::DynamicObject>();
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

juce::Result readRecord (const juce::var& json, FileRecord& record)
{
    try
    {
        record = read (Fields (json, {}));
        return juce::Result::ok();
    }
    catch (const Unusable& unusable)
    {
        return juce::Result::fail (unusable.reason);
    }
}
} // namespace file_record_json
