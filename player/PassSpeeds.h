#pragma once

#include <atomic>
#include <optional>

// The speeds of the successive passes of a looped region, as a speed trainer sets them: pass k
// (0 for the first after a start or a seek) plays at
//     firstPercent + floor (k / passesPerStep) * stepPercent,
// kept between firstPercent and lastPercent (held at lastPercent once the steps reach it). Plain values, so that any thread that counts the
// same passes gets the same speeds.
struct PassSpeeds
{
    float firstPercent = 100.0f;
    float stepPercent = 0.0f;
    int passesPerStep = 1;
    float lastPercent = 100.0f;

    // Finite percents within the engines' speeds (varnelLowestSpeedPercent..
    // varnelHighestSpeedPercent) and at least one pass per step.
    bool isValid() const noexcept;
    float percentForPass (int pass) const noexcept;
};

// Hands pass speeds, or their absence, from one writing thread to one reading thread without a
// lock: a read sees the whole of one published value, or reports that a publish is under way.
class PassSpeedsMailbox
{
public:
    void publish (std::optional<PassSpeeds> speeds) noexcept;

    // False, leaving `into` as it was, while a publish is under way.
    bool read (std::optional<PassSpeeds>& into) const noexcept;

private:
    // Odd while the writer is between its two increments.
    std::atomic<unsigned> sequence { 0 };
    std::atomic<bool> present { false };
    std::atomic<float> firstPercent { 100.0f }, stepPercent { 0.0f }, lastPercent { 100.0f };
    std::atomic<int> passesPerStep { 1 };
};
