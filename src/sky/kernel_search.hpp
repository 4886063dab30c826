// orbpos-sky's planetary kernel: opened where find_kernel finds it, what
// is said where the Earth comes from its series instead, and the body -b
// names.
#pragma once

#include "astrometry/kernel_body.hpp"
#include "astrometry/sky_kernel.hpp"
#include "astrometry/sky_time.hpp"

#include <string>

namespace orbpos {

// Opens the kernel that find_kernel (ephemeris/find_kernel.hpp) gives for
// -e: the option's file, else ORBPOS_KERNEL's, else the installed or the
// built one.
//   option_path  -e's argument, or nullptr
//   kernel       opened where one is found
//   found        whether one was found and opened
//   error        set on failure: "FILE: reason"
// Returns false where the file found cannot be read as a kernel (a file
// -e or ORBPOS_KERNEL names is never passed over); true, with *found
// false, where there is none in any place.
bool open_found_kernel(const char* option_path, SkyKernel* kernel, bool* found, std::string* error);

// Says once, on standard error, where the Earth comes from its series: no
// kernel at all, or a date from first to last (TT) that the kernel does
// not cover.
//   kernel  the opened kernel, or nullptr for none
void warn_earth_from_series(const SkyKernel* kernel, const SkyTime& first, const SkyTime& last);

// The body -b names, from the kernel over the span's dates.
//   name         -b's argument
//   kernel       the opened kernel, or nullptr for none found
//   first, last  the span's first and last dates
//   body         set on success
//   error        set on failure: the message after "orbpos-sky: "
// Returns false where the name is no body, is the Earth, there is no
// kernel, or the kernel does not hold the body over the span (its
// light-time before the first date and a minute after the last included).
bool choose_kernel_body(const char* name, SkyKernel* kernel, const SkyTime& first,
                        const SkyTime& last, KernelBody* body, std::string* error);

// The line after "element file not found" where the name is one of a body
// of the kernel: how to ask the kernel for it.  Says nothing otherwise.
void hint_kernel_body(const char* file_argument);

} // namespace orbpos
