"""Fails when a test was skipped in every CI job that collected it: such a test is no
test. Reads the JUnit XML reports that CI's jobs write (TERMCOLS_REPORT_DIR, one folder a
job, one file a suite run) and lists each such test with its reasons.

    python scripts/skips_check.py REPORTS    (REPORTS: build/ci-logs/reports)
"""

import sys
import xml.etree.ElementTree as ET
from pathlib import Path


def outcomes(job_dir):
    """Each test id of a job's runs -> (ran in some run, the skip reasons). A module
    skipped whole at collection (PyPy's, for one) stands as its module's dotted name."""
    tests = {}
    for report in sorted(job_dir.glob("*.xml")):
        for case in ET.parse(report).iter("testcase"):
            classname = case.get("classname")
            test_id = f"{classname}::{case.get('name')}" if classname else case.get("name")
            ran, reasons = tests.get(test_id, (False, set()))
            skipped = case.find("skipped")
            if skipped is None:
                ran = True
            else:
                reasons.add(skipped.get("message", ""))
            tests[test_id] = (ran, reasons)
    return tests


def main(reports):
    jobs = {d.name: outcomes(d) for d in sorted(Path(reports).iterdir()) if d.is_dir()}
    jobs = {name: tests for name, tests in jobs.items() if tests}
    if not jobs:
        print(f"skips_check: no test reports under {reports}")
        return 1
    collected = {}
    for name, tests in jobs.items():
        for test_id, (ran, reasons) in tests.items():
            runs, skips = collected.setdefault(test_id, ([], {}))
            if ran:
                runs.append(name)
            else:
                skips[name] = reasons
    ran = {test_id.split("::")[0] for test_id, (runs, _) in collected.items() if runs}
    # A module skipped whole in one job ran where any of its tests ran.
    never = {
        test_id: skips
        for test_id, (runs, skips) in collected.items()
        if not runs and ("::" in test_id or not any(c == test_id or c.startswith(test_id + ".") for c in ran))
    }
    print(f"skips_check: {len(collected)} tests in the reports of {len(jobs)} jobs ({', '.join(jobs)})")
    for test_id, skips in sorted(never.items()):
        print(f"  skipped in every job that collected it: {test_id}")
        for name, reasons in skips.items():
            print(f"    {name}: {'; '.join(sorted(reasons))}")
    if never:
        print(f"skips_check: {len(never)} tests ran in no job")
        return 1
    print("skips_check: every test ran in at least one job")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
