/*
 * Shows the named loops as a list box whose rows are LoopRow components; setLoops stores the
 * loops, active index and sample rate that each row is refilled from, and an empty list paints a
 * hint instead.
 */
#include "LoopList.h"

#include "LoopRow.h"
#include "Palette.h"
#include "TimeText.h"

LoopList::LoopList()
{
    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setWantsKeyboardFocus (false);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (list);
}

LoopList::~LoopList()
{
    // Detaches the list before it is destroyed, so it calls no model method afterwards.
    list.setModel (nullptr);
}

void LoopList::setLoops (std::vector<NamedLoop> newLoops, int active, double newSampleRate)
{
    loops = std::move (newLoops);
    activeLoop = active;
    sampleRate = newSampleRate;
    // Makes the list re-ask the row count and refresh each row's component.
    list.updateContent();
    repaint();
}

int LoopList::getNumRows()
{
    return (int) loops.size();
}

juce::Component* LoopList::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // The list hands back its row component: a LoopRow is reused, anything else is deleted and
    // replaced.
    auto* loopRow = dynamic_cast<LoopRow*> (existing);
    if (loopRow == nullptr)
    {
        delete existing;
        loopRow = new LoopRow (*this);
    }

    // The list also asks for rows past the last loop; those are shown with no loop.
    const bool inList = row >= 0 && row < getNumRows();
    loopRow->show (row, inList ? &loops[(size_t) row] : nullptr, row == activeLoop, sampleRate);
    return loopRow;
}

juce::String LoopList::getNameForRow (int row)
{
    if (row < 0 || row >= getNumRows())
        return {};

    const auto& loop = loops[(size_t) row];
    return loop.name + ", " + time_text::ofFrames (loop.start, sampleRate) + " to " + time_text::ofFrames (loop.end, sampleRate);
}

void LoopList::paint (juce::Graphics& g)
{
    g.fillAll (palette::panel);

    // The list's background is transparent, so this hint shows through it.
    if (loops.empty())
    {
        g.setColour (palette::text.withAlpha (0.7f));
        g.setFont (juce::Font (13.0f));
        g.drawFittedText ("no loops yet: press M to keep the region as a loop", getLocalBounds().reduced (8, 4),
                          juce::Justification::centred, 3);
    }
}

void LoopList::resized()
{
    list.setBounds (getLocalBounds());
}
