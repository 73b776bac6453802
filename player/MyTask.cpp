/*
 * Runs the save on the progress window's own thread, giving the offline renderer the window's
 * cancel flag and progress bar.
 */
#include "MyTask.h"
#include "OfflineRender.h"

MyTask::MyTask()
    : juce::ThreadWithProgressWindow ("Saving audio...", true, false, 10000, juce::String(), nullptr)
{
}

void MyTask::run()
{
    if (feeder == nullptr)
        return;

    offline_render::renderRegion (*feeder, writer,
                                  { [this] { return threadShouldExit(); },
                                    [this] (double progress) { setProgress (progress); } });
}
