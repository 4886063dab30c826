/*
 * Opens the planetary kernel and settles, before it is used, whether it can serve the dates and
 * the body asked for. Having no kernel is not an error when opening: the caller learns it from
 * found and passes nullptr on, which brings a warning about the Earth's source but refuses a body
 * that only a kernel can give.
 */
#include "sky/kernel_search.hpp"

#include "base/message.hpp"
#include "ephemeris/find_kernel.hpp"

namespace orbpos {

bool open_found_kernel(const char* option_path, SkyKernel* kernel, bool* found,
                       std::string* error) {
    *found = false;
    std::string path;
    std::string none;
    // The search's own message is dropped, since finding nothing counts as success with found left
    // false.
    if (!find_kernel(option_path, &path, &none)) {
        return true;
    }
    std::string reason;
    if (!open_sky_kernel(path.c_str(), kernel, &reason)) {
        *error = path + ": " + reason;
        return false;
    }
    *found = true;
    return true;
}

void warn_earth_from_series(const SkyKernel* kernel, const SkyTime& first, const SkyTime& last) {
    if (kernel == nullptr) {
        message("no planetary kernel found: the Earth from its series (eraEpv00)");
        return;
    }
    // Only the two end dates are tested; a span covered at both ends is taken as covered between
    // them.
    if (sky_kernel_covers(*kernel, first.tt_jd1, first.tt_jd2) &&
        sky_kernel_covers(*kernel, last.tt_jd1, last.tt_jd2)) {
        return;
    }
    char span[64];
    sky_kernel_span_text(*kernel, span);
    message("%s covers %s: the Earth outside it from its series (eraEpv00)", kernel->path.c_str(),
            span);
}

namespace {

// Before the first date: the light-time of the farthest body the kernel
// names (Pluto, under 7 hours), with a margin; after the last: the minute
// of the motion columns, with a margin.
constexpr double body_days_before = 1;
constexpr double body_days_after = 1.0 / 24;

// Built from the table of names, so the message follows it when a body is added.
std::string body_names() {
    std::string names;
    for (const KernelBodyName& body : kernel_body_names) {
        names += body.name;
        names += ", ";
    }
    return names + "or a NAIF id";
}

} // namespace

bool choose_kernel_body(const char* name, SkyKernel* kernel, const SkyTime& first,
                        const SkyTime& last, KernelBody* body, std::string* error) {
    int naif = 0;
    // The name is judged before the kernel, so a mistyped name is reported as such even where no
    // kernel was found.
    switch (read_kernel_body(name, &naif)) {
    case KernelBodyRead::not_a_body:
        *error = std::string(name) + ": not a body of the planetary kernel: " + body_names();
        return false;
    case KernelBodyRead::observer:
        *error = std::string(name) + ": the Earth is the observer's own body";
        return false;
    case KernelBodyRead::named:
        break;
    }
    if (kernel == nullptr) {
        *error = "-b " + std::string(name) +
                 ": no planetary kernel found (name one with -e kernel or ORBPOS_KERNEL)";
        return false;
    }
    // The span is widened by the margins: dates 2460000.0 to 2460010.0 need the body from
    // 2459999.0 to about 2460010.04. TT stands for TDB here, as the two differ by about 2 ms at
    // most, far below either margin.
    const double first_tdb = first.tt_jd1 + first.tt_jd2 - body_days_before;
    const double last_tdb = last.tt_jd1 + last.tt_jd2 + body_days_after;
    if (!spk_covers(kernel->spk, naif, naif_sun, first_tdb, last_tdb)) {
        char span[64];
        sky_kernel_span_text(*kernel, span);
        *error = std::string(name) + ": not in " + kernel->path +
                 " at the dates given (it covers " + span + ")";
        return false;
    }
    *body = KernelBody{kernel, naif};
    // The body keeps the kernel it was given, so the kernel must outlive it.
    return true;
}

void hint_kernel_body(const char* file_argument) {
    if (!is_kernel_body_name(file_argument)) {
        return;
    }
    message("for %s from the planetary kernel, use -b %s", file_argument, file_argument);
}

} // namespace orbpos
