#include "driver/driver.hpp"

#include "base/console_break.hpp"
#include "base/julian_day.hpp"
#include "driver/report.hpp"
#include "elements/element_file.hpp"
#include "elements/number_text.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace orbpos {
namespace {

enum class Outcome {
    reported,
    usage,
    not_found,
    too_few_values,
    fault,
    no_fault_traps,
    interrupted,
    write_failed
};

// Everything one run works on; it lives for the whole run.
struct Run {
    int argc;
    char** argv;
    double year, month, day; // the calendar form of the date
    double julian_day;
    OutputMode mode;
    HelioPosition position;
    FpFault fault;
    int write_error;
    SearchList search_dirs; // from ASTRPATH, read once at the start
    ElementFile file;       // its descriptor is open from the lookup to the end of the run
};

Outcome outcome_of_fault(FpFault fault) {
    return fault == FpFault::trap_unavailable ? Outcome::no_fault_traps : Outcome::fault;
}

void calendar_step(void* context) {
    Run& run = *static_cast<Run*>(context);
    run.julian_day = julian_day_from_calendar(run.year, run.month, run.day);
}

void position_step(void* context) {
    Run& run = *static_cast<Run*>(context);
    run.position = compute_position(run.file.elements, run.julian_day);
}

// The steps of the run in order; each failure ends it at once.
Outcome run_steps(Run& run) {
    if (run.argc < 3) {
        return Outcome::usage;
    }
    if (run.argc == 3) {
        run.julian_day = to_number(run.argv[2]);
    } else {
        run.year = to_number(run.argv[2]);
        run.month = to_number(run.argv[3]);
        run.day = run.argc > 4 ? to_number(run.argv[4]) : 1.0;
        run.fault = run_trapping_faults(calendar_step, &run);
        if (run.fault != FpFault::none) {
            return outcome_of_fault(run.fault);
        }
    }
    run.mode = output_mode_of(run.argv[2]);

    switch (load_element_file(run.argv[1], run.search_dirs, run.file)) {
    case ElementFileLoad::loaded:
        break;
    case ElementFileLoad::not_found:
        return Outcome::not_found;
    case ElementFileLoad::too_few_values:
        return Outcome::too_few_values;
    }

    run.fault = run_trapping_faults(position_step, &run);
    if (run.fault != FpFault::none) {
        return outcome_of_fault(run.fault);
    }

    begin_output();
    errno = 0; // a stale value from the lookup is never the write's error
    run.write_error = write_report(run.position, run.mode);
    if (break_requested()) {
        return Outcome::interrupted;
    }
    return run.write_error != 0 ? Outcome::write_failed : Outcome::reported;
}

// The one place where an outcome becomes a message and an exit status.
int report_outcome(const Run& run, Outcome outcome) {
    switch (outcome) {
    case Outcome::reported:
        return status_success;
    case Outcome::usage:
        write_usage();
        return status_failure;
    case Outcome::not_found:
        write_not_found(run.argv[1]);
        return status_failure;
    case Outcome::too_few_values:
        write_too_few_values(run.argv[1]);
        return status_failure;
    case Outcome::fault:
        write_fault(run.fault);
        return status_fault;
    case Outcome::no_fault_traps:
        write_no_fault_traps();
        return status_fault;
    case Outcome::write_failed:
        write_write_error(run.write_error);
        return status_failure;
    case Outcome::interrupted:
        break;
    }
    (void)std::fflush(stdout); // what was already written goes out
    return status_break;
}

} // namespace

int run_orbpos(int argc, char* argv[]) {
    install_break_handler();
    Run run = {};
    run.argc = argc;
    run.argv = argv;
    run.search_dirs = make_search_list(std::getenv("ASTRPATH"));
    run.file.lookup.fd = -1;
    const int status = report_outcome(run, run_steps(run));
    close_element_file(run.file); // the run is over, whatever its outcome
    return status;
}

} // namespace orbpos
