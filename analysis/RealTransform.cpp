/*
 * Wraps one FFTW real-to-complex plan over FFTW-allocated buffers; a process-wide mutex serialises
 * planning and destruction.
 */
#include "RealTransform.h"

#include <cstddef>
#include <mutex>

namespace varnel::analysis
{
namespace
{
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

Transform::Transform (int size)
    : input (fftwf_alloc_real (static_cast<std::size_t> (size))),
      output (fftwf_alloc_complex (static_cast<std::size_t> (size / 2 + 1)))
{
    std::lock_guard<std::mutex> lock (plannerMutex());
    plan = fftwf_plan_dft_r2c_1d (size, input.get(), output.get(), FFTW_ESTIMATE);
}

Transform::~Transform()
{
    std::lock_guard<std::mutex> lock (plannerMutex());
    // The plan is destroyed here, before the members free the buffers it refers to.
    fftwf_destroy_plan (plan);
}

const fftwf_complex* Transform::run()
{
    fftwf_execute (plan);
    return output.get();
}
} // namespace varnel::analysis
