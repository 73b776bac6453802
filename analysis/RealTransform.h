#pragma once

// One real FFT of a fixed size through FFTW, shared by the analyses. Internal to varnel_analysis.
// Construction and destruction take a lock (FFTW's planner is not reentrant, and the loader thread
// and a tool may plan at the same time); run() does not.

#include <fftw3.h>

#include <memory>

namespace varnel::analysis
{
class Transform
{
public:
    explicit Transform (int size);
    ~Transform();
    Transform (const Transform&) = delete;
    Transform& operator= (const Transform&) = delete;

    float* in() { return input.get(); }
    // The size / 2 + 1 complex bins of in()'s `size` samples.
    const fftwf_complex* run();

private:
    struct FftwFree
    {
        void operator() (void* memory) const { fftwf_free (memory); }
    };

    std::unique_ptr<float, FftwFree> input;
    std::unique_ptr<fftwf_complex, FftwFree> output;
    fftwf_plan plan {};
};
} // namespace varnel::analysis
