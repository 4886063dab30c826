// Where orbpos-sky finds the planetary kernel: the file -e names, else the
// file ORBPOS_KERNEL names, else the installed kernel beside the
// executable's directory (../share/orbpos), else the kernel in the
// executable's own directory (the build tree).
#pragma once

#include "astrometry/kernel_body.hpp"
#include "astrometry/sky_kernel.hpp"
#include "astrometry/sky_time.hpp"

#include <string>

namespace orbpos {

// The kernel's name in the shipped and installed places.
inline constexpr const char shipped_kernel_name[] = "de431-1850-2150.bsp";

enum class KernelSource {
    option,      // -e KERNEL
    environment, // ORBPOS_KERNEL, set and not empty
    installed,   // <dir of the executable>/../share/orbpos/NAME
    beside,      // <dir of the executable>/NAME
    none         // none of them: the Earth from its series
};

struct KernelChoice {
    KernelSource source;
    std::string path; // empty for none
};

// The kernel to open.
//   option_path  -e's argument, or nullptr
//   environment  ORBPOS_KERNEL's value, or nullptr
// A path named by -e or ORBPOS_KERNEL is chosen whether or not it exists
// (the opening then says why it cannot be read); an installed or built
// kernel only where a file of its name is there.
KernelChoice choose_sky_kernel(const char* option_path, const char* environment);

// Opens the kernel that choose_sky_kernel gives for -e and ORBPOS_KERNEL.
//   option_path  -e's argument, or nullptr
//   kernel       opened where one is found
//   found        whether one was found and opened
//   error        set on failure: "FILE: reason"
// Returns false where the chosen file cannot be read as a kernel; true,
// with *found false, where there is none to choose.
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
