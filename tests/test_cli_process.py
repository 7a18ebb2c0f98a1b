"""The installed `termcols` program as a process: exit statuses, failing and
closed standard streams, a broken pipe, signals as a shell sees them and memory
limits."""

import os
import select
import signal
import subprocess
import sys
import time
from pathlib import Path

import pytest
from conftest import CPYTHON_JOB, runs_in

TERMCOLS = str(Path(sys.executable).parent / "termcols")

pytestmark = pytest.mark.skipif(os.name != "posix", reason=f"POSIX streams, signals and limits; {runs_in(CPYTHON_JOB)}")


def a_closed_stdin_stays_closed():
    """Whether a program started here with descriptor 0 closed finds it closed. Under
    qemu-user registered with binfmt_misc's open-binary flag it does not: the emulator's
    handle on the program it runs takes descriptor 0."""
    return subprocess.run(["sh", "-c", 'exec sh -c "[ ! -e /proc/self/fd/0 ]" <&-'], timeout=60).returncode == 0


needs_closed_stdin = pytest.mark.skipif(
    not a_closed_stdin_stays_closed(),
    reason="a closed stdin is open for programs here: an emulator's handle on the program holds descriptor 0;"
    f" {runs_in(CPYTHON_JOB)}",
)


def shell(redirections, *args, stdin=b"", cwd=None, before=""):
    """Runs termcols with shell redirections such as '>/dev/full' or '<&-', after
    the shell commands `before` (a ulimit, say)."""
    script = f'{before} exec "$0" "$@" {redirections}'
    return subprocess.run(["sh", "-c", script, TERMCOLS, *args], input=stdin, capture_output=True, cwd=cwd, timeout=120)


@pytest.fixture
def files(tmp_path):
    (tmp_path / "a").write_bytes(b"abc\n")
    (tmp_path / "b").write_bytes(b"xy\n")
    return tmp_path


@pytest.mark.parametrize(
    "redirections, args, message",
    [
        (">/dev/full", ["width"], b"termcols: write error: No space left on device\n"),
        (">/dev/full", ["fold", "-w", "2"], b"termcols: write error: No space left on device\n"),
        (">/dev/full", ["width", "--help"], b"termcols: write error: No space left on device\n"),
        (">/dev/full", ["--version"], b"termcols: write error: No space left on device\n"),
        # One short line, written only as the command ends: the failure is still its status.
        (">/dev/full", ["width", "--max"], b"termcols: write error: No space left on device\n"),
        (">/dev/full", ["cut", "-c", "1", "--complement"], b"termcols: write error: No space left on device\n"),
        (">&-", ["width"], b"termcols: write error: Bad file descriptor\n"),
        pytest.param("<&-", ["width"], b"termcols: -: Bad file descriptor\n", marks=needs_closed_stdin),
        pytest.param("<&-", ["cut", "-c", "1", "-"], b"termcols: -: Bad file descriptor\n", marks=needs_closed_stdin),
    ],
)
def test_failing_stream_is_one_line_and_status_1(redirections, args, message):
    done = shell(redirections, *args, stdin=b"abc\n" * 50_000)
    assert (done.returncode, done.stderr) == (1, message)


@needs_closed_stdin
# A kernel pinned by the environment that cannot run stops the command only where it
# would measure: --help, --version and usage errors are what they always are.
@pytest.mark.parametrize(
    "args, status, stdout_starts, stderr_starts",
    [
        (["--help"], 0, b"Usage: termcols COMMAND", b""),
        (["--version"], 0, b"termcols ", b""),
        (["fold", "--help"], 0, b"Usage: termcols fold", b""),
        (["cut", "--version"], 0, b"termcols ", b""),
        (["width", "--tabs=0"], 1, b"", b"termcols: invalid tab size: '0'"),
        (["cut", "a"], 1, b"", b"termcols: you must specify a list"),
        (["width"], 1, b"", b"termcols: TERMCOLS_KERNEL=nosuch: "),
        (["fold", "-w", "3", "/nonexistent"], 1, b"", b"termcols: TERMCOLS_KERNEL=nosuch: "),
    ],
)
def test_a_bad_kernel_pin_stops_only_what_measures(args, status, stdout_starts, stderr_starts):
    env = dict(os.environ, TERMCOLS_KERNEL="nosuch")
    done = subprocess.run([TERMCOLS, *args], input=b"abc\n", env=env, capture_output=True, timeout=60)
    assert done.returncode == status
    assert done.stdout.startswith(stdout_starts) and (stdout_starts or not done.stdout)
    assert done.stderr.startswith(stderr_starts) and (stderr_starts or not done.stderr)


def test_closed_stdin_is_not_taken_by_a_file(files):
    # The file opened first must not get descriptor 0 and be read again as '-'.
    # (The stand-in is no regular file: wc's figures are then 7 wide.)
    done = shell("<&-", "width", "a", "-", cwd=files)
    assert (done.returncode, done.stdout, done.stderr) == (1, b"      3 a\n", b"termcols: -: Bad file descriptor\n")


def test_no_message_where_stderr_is_closed(files):
    done = shell("2>&-", "width", "a", "nosuch", "b", cwd=files)
    assert (done.returncode, done.stdout, done.stderr) == (1, b"3 a\n2 b\n", b"")


def test_messages_keep_their_place_in_the_output(files):
    done = shell("2>&1", "width", "a", "nosuch", "b", cwd=files)
    assert done.returncode == 1
    assert done.stdout == b"3 a\ntermcols: nosuch: No such file or directory\n2 b\n"


def shows_output(proc):
    """Whether proc writes to its stdout within a minute: output held back fails a test,
    never hangs it."""
    return select.select([proc.stdout], [], [], 60)[0] == [proc.stdout]


def test_output_of_a_paused_pipe_is_shown_before_waiting():
    proc = subprocess.Popen([TERMCOLS, "fold", "-w", "2"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        proc.stdin.write(b"abcd\n")
        proc.stdin.flush()
        assert shows_output(proc)  # while the program waits for more
        assert os.read(proc.stdout.fileno(), 100) == b"ab\ncd\n"
    finally:
        proc.stdin.close()
        assert proc.wait(timeout=60) == 0


def test_broken_pipe_ends_quietly():
    reader = subprocess.Popen(["head", "-c", "10"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
    proc = subprocess.Popen(
        [TERMCOLS, "fold", "-w", "3"], stdin=subprocess.PIPE, stdout=reader.stdin, stderr=subprocess.PIPE
    )
    reader.stdin.close()
    try:
        proc.stdin.write(b"abcdefgh\n" * 200_000)
    except BrokenPipeError:
        pass
    proc.stdin.close()
    stderr = proc.stderr.read()
    assert (proc.wait(timeout=60), stderr) == (-signal.SIGPIPE, b"")
    reader.wait(timeout=60)


@pytest.mark.parametrize("args", [["cut", "-c", "1"], ["fold", "-w", "3"], ["width"]])
def test_broken_pipe_is_a_write_error_where_sigpipe_was_ignored(args):
    # A parent that ignores SIGPIPE passes that on; the write then fails with EPIPE,
    # which coreutils' filters report.
    script = 'trap "" PIPE; yes 2>/dev/null | "$0" "$@" | head -c 1; echo " ${PIPESTATUS[1]}"'
    done = subprocess.run(["bash", "-c", script, TERMCOLS, *args], capture_output=True, timeout=60)
    assert (done.stdout[1:], done.stderr) == (b" 1\n", b"termcols: write error: Broken pipe\n")


def signals_as_a_terminal_leaves_them():
    """For a child's preexec_fn: a runner started as a background job or under nohup
    has SIGINT or SIGHUP ignored, and an ignored signal is inherited; the child starts
    with them at their default, as from a terminal's shell."""
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, signal.SIG_DFL)


def big_input(tmp_path):
    big = tmp_path / "big"
    big.write_bytes(("日本語のテキスト e\u0301 " * 40 + "\n").encode() * 20_000)
    return str(big)


# Ids by the signal's name: the enum's repr differs across interpreters, and the skip
# check matches a test by its id in every job.
SIGNAL_ID = {"ids": lambda value: value.name if isinstance(value, signal.Signals) else value}


@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGTERM, signal.SIGHUP], **SIGNAL_ID)
@pytest.mark.parametrize("phase", ["waiting for input", "working"])
def test_a_signal_ends_it_by_the_signal_quietly(sig, phase, tmp_path):
    if phase == "waiting for input":
        proc = subprocess.Popen(
            [TERMCOLS, "width"],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            preexec_fn=signals_as_a_terminal_leaves_them,
        )
        proc.stdin.write(b"abc\n")
        proc.stdin.flush()
    else:
        proc = subprocess.Popen(
            [TERMCOLS, "fold", "-w", "3", *[big_input(tmp_path)] * 30],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            preexec_fn=signals_as_a_terminal_leaves_them,
        )
    assert shows_output(proc)
    assert proc.stdout.read(1)
    proc.send_signal(sig)
    time.sleep(0.05)
    # A program the signal failed to end then ends at the end of its input, and fails
    # the test rather than hang it.
    if proc.stdin:
        proc.stdin.close()
    proc.stdout.close()
    stderr = proc.stderr.read()
    assert (proc.wait(timeout=60), stderr) == (-sig, b"")


def test_an_interrupt_stops_the_shell_loop_that_runs_it():
    # Ctrl-C signals the whole foreground group. bash goes on with its loop after a
    # child that caught SIGINT and exited, and stops after one that SIGINT ended.
    script = 'for i in 1 2 3; do echo "start $i"; "$0" width </dev/zero; echo "went on $i"; done'
    proc = subprocess.Popen(
        ["bash", "-c", script, TERMCOLS],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        start_new_session=True,
        preexec_fn=signals_as_a_terminal_leaves_them,
    )
    try:
        assert proc.stdout.readline() == b"start 1\n"
        time.sleep(0.3)  # the program has started reading
        os.killpg(proc.pid, signal.SIGINT)
        out, err = proc.communicate(timeout=10)
        assert (proc.returncode, out, err) == (-signal.SIGINT, b"", b"")
    finally:
        # A loop that went on runs the program again, on /dev/zero: its group ends here.
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()


@pytest.mark.parametrize(
    "sig, trap", [(signal.SIGINT, "INT"), (signal.SIGTERM, "TERM"), (signal.SIGHUP, "HUP")], **SIGNAL_ID
)
def test_a_signal_inherited_as_ignored_stays_ignored(sig, trap):
    # As a shell leaves SIGINT ignored for a script's background jobs.
    proc = subprocess.Popen(
        ["sh", "-c", f"trap '' {trap}; exec \"$0\" width", TERMCOLS],
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
    )
    proc.stdin.write(b"abc\n")
    proc.stdin.flush()
    assert shows_output(proc)
    assert proc.stdout.readline() == b"3\n"  # waiting for more, after the exec
    proc.send_signal(sig)
    time.sleep(0.1)
    out, err = proc.communicate(b"de\n", timeout=60)
    assert (proc.returncode, out, err) == (0, b"2\n", b"")


# The sanitizers' runtime reserves terabytes of address space, which no limit allows.
SANITIZED = "asan" in os.environ.get("LD_PRELOAD", "")


def an_address_space_limit_holds():
    """Whether `ulimit -v` binds the programs started under it. Under qemu-user it does
    not: the emulator leaves an emulated program's address-space limit unapplied, since
    it would bind the emulator's own maps."""
    probe = "ulimit -v 60000; exec dd if=/dev/zero of=/dev/null bs=100000000 count=1 2>/dev/null"
    return subprocess.run(["sh", "-c", probe], timeout=60).returncode != 0


limits = pytest.mark.skipif(
    SANITIZED or not an_address_space_limit_holds(),
    reason=f"a sanitized program cannot run under an address-space limit; {runs_in(CPYTHON_JOB)}"
    if SANITIZED
    else f"an address-space limit does not bind programs here (an emulator leaves it unapplied); "
    f"{runs_in(CPYTHON_JOB)}",
)

# Address space for the program and its fixed blocks, well below a line of 100 MB.
LIMIT = "ulimit -v 60000;"
LONG_LINE = "head -c 100000000 /dev/zero | tr '\\0' a |"


@limits
@pytest.mark.parametrize(
    "args, expected",
    [
        (["width"], b"100000000\n"),
        (["width", "--max"], b"100000000\n"),
        (["cut", "-c", "99999999-"], b"aa\n"),
        (["cut", "-c", "3-4"], b"aa\n"),
        (["cut", "-b", "3-4,99999999-"], b"aaaa\n"),
    ],
)
def test_a_line_longer_than_memory_is_streamed(args, expected):
    done = shell("", *args, before=LIMIT + LONG_LINE)
    assert (done.returncode, done.stdout, done.stderr) == (0, expected, b"")


@limits
def test_a_line_that_fits_once_is_folded():
    # fold holds a line whole (its breaks repeat its ending), and only once.
    done = shell("| wc -c", "fold", "-w", "1000", before="ulimit -v 250000;" + LONG_LINE)
    assert (done.returncode, done.stdout.strip(), done.stderr) == (0, b"100099999", b"")


@limits
def test_out_of_memory_is_one_line_and_status_1():
    done = shell("", "fold", "-w", "1000", before=LIMIT + LONG_LINE)
    assert (done.returncode, done.stdout, done.stderr) == (1, b"", b"termcols: memory exhausted\n")
