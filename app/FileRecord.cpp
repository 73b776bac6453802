/*
 * Equality for FileRecord and its parts, compared member by member with std::tie. Doubles must
 * match exactly, and two records that differ only in audioFile are unequal.
 */
#include "FileRecord.h"

#include <tuple>

bool FileRecord::Loop::operator== (const Loop& other) const
{
    return std::tie (name, start, end) == std::tie (other.name, other.start, other.end);
}

bool FileRecord::Configuration::operator== (const Configuration& other) const
{
    return std::tie (pitch, formant) == std::tie (other.pitch, other.formant);
}

bool FileRecord::SpeedTrainer::operator== (const SpeedTrainer& other) const
{
    return std::tie (startPercent, stepPercent, everyRepeats, targetPercent, on)
        == std::tie (other.startPercent, other.stepPercent, other.everyRepeats, other.targetPercent, other.on);
}

bool FileRecord::operator== (const FileRecord& other) const
{
    // The Configurations and the trainer compare through the operators above. activeLoop must
    // match both in whether it is set and in its index.
    return std::tie (audioFile, loops, activeLoop, position, a, b, mix, speed, naturalise, looping, fineTuneCents, trainer)
        == std::tie (other.audioFile, other.loops, other.activeLoop, other.position, other.a, other.b, other.mix,
                     other.speed, other.naturalise, other.looping, other.fineTuneCents, other.trainer);
}
