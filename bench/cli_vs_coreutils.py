"""Whole-process timings of the `termcols` command beside coreutils `fold`,
`cut -c` and `wc -L` on the same file, with the peak memory of each process.

    python bench/cli_vs_coreutils.py [--repeats N] [--size MB] [--keep DIR]

Run it with the python of a venv into which termcols is installed; the command
is taken from beside that python. The input is about 29 MB of lines drawn from
the hand-written sentences below (many scripts, combining marks, emoji), made
anew each run from a fixed seed. Each command runs `--repeats` times, taking turns
with its peer, with its output sent to /dev/null; the table shows the median wall time and the
largest peak resident set size. A second file of the same size holding one
single line shows that memory follows the longest line, not the file.
"""

from __future__ import annotations

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SENTENCES = [
    "The quick brown fox jumps over the lazy dog while the farmer watches from the porch.",
    "Please keep your ticket until the end of the journey; inspectors may ask to see it.",
    "Zoë and Renée ate crème brûlée at the café before the evening concert began.",
    "Le cœur a ses raisons que la raison ne connaît point, disait Pascal à ses amis.",
    "Über den Wolken muss die Freiheit wohl grenzenlos sein, sang er leise vor sich hin.",
    "Mañana por la mañana iremos al mercado a comprar pan, queso y aceitunas.",
    "A língua portuguesa tem palavras como saudade, que não se traduzem facilmente.",
    "Jag tycker om att promenera längs stranden när solen går ner över havet.",
    "Żółta łódź płynęła powoli wzdłuż brzegu, a dzieci machały do rybaków.",
    "Příliš žluťoučký kůň úpěl ďábelské ódy celou noc až do rána.",
    "Съешь же ещё этих мягких французских булок да выпей чаю.",
    "Москва — столица России, и зимой там бывает очень холодно и снежно.",
    "Η γλώσσα μου έδωσαν ελληνική, το σπίτι φτωχικό στις αμμουδιές του Ομήρου.",
    "Բարի գալուստ Երևան, որտեղ լեռները նայում են քաղաքին ամեն առավոտ։",
    "ქართული ენა ერთ-ერთი უძველესი ენაა კავკასიაში და აქვს საკუთარი დამწერლობა.",
    "שלום עולם, היום יום יפה ואנחנו הולכים לים עם כל המשפחה.",
    "مرحبا بالعالم، اليوم يوم جميل ونحن ذاهبون إلى البحر مع العائلة.",
    "हिन्दी भारत की राजभाषाओं में से एक है और करोड़ों लोग इसे बोलते हैं।",
    "বাংলা ভাষা বিশ্বের অন্যতম প্রধান ভাষা, যার সাহিত্য অত্যন্ত সমৃদ্ধ।",
    "தமிழ் உலகின் மிகப் பழமையான மொழிகளில் ஒன்றாகும், அதன் இலக்கியம் நீண்டது.",
    "ภาษาไทยเป็นภาษาที่มีวรรณยุกต์ และเขียนโดยไม่เว้นวรรคระหว่างคำ",
    "Tiếng Việt có sáu thanh điệu và được viết bằng chữ Quốc ngữ dựa trên chữ Latinh.",
    "日本語のテキストを端末で折り返すと、全角文字は二桁を占めます。",
    "東京の春は桜が美しく、多くの人が公園で花見を楽しみます。",
    "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。",
    "汉字在终端里占两个字符宽度，所以对齐表格时要特别小心。",
    "學而時習之，不亦說乎？有朋自遠方來，不亦樂乎？",
    "한국어 텍스트도 두 칸씩 차지합니다. 서울의 겨울은 꽤 춥습니다.",
    "오늘 저녁에는 친구들과 함께 김치찌개와 불고기를 먹을 예정입니다.",
    "ＦＵＬＬＷＩＤＴＨ　ｆｏｒｍｓ！　全角の英数字も二桁です。",
    "Emoji take two columns each: 😀 🎉 👍 🚀 and the flags need a pair of letters 🇯🇵.",
    "Release notes: fixed 3 bugs 🐛, added 2 features ✨, removed 1 flag 🚩.",
    "Math: ∀x ∈ ℝ, x² ≥ 0; ∑ᵢ aᵢ = ∫ f(t) dt ≈ 3.14159 ± 0.00001.",
    "Box drawing: ┌──┬──┐ │  │  │ └──┴──┘ and arrows ← ↑ → ↓ ↔ stay one column.",
    "Combining marks: e\u0301 a\u0300 o\u0302 u\u0308 n\u0303 stay with their letters when folded.",
    "Ελληνικά με τόνους: ά έ ή ί ό ύ ώ και διαλυτικά ϊ ϋ.",
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.",
    "2026-12-21T01:31:05Z INFO worker[17] processed 4096 records in 12.5 ms",
    "Ще в ці дні не вмерла Україна, ні слава, ні воля, каже пісня.",
    "Türkçe karakterler: ğ, ü, ş, ı, ö, ç ve büyük harfler Ğ, Ü, Ş, İ, Ö, Ç.",
]

SEED = 20261221


def make_mixed(path: Path, size: int) -> None:
    """Lines of one to four sentences, a few empty, until `size` bytes."""
    rng = random.Random(SEED)
    encoded = [s.encode() for s in SENTENCES]
    written = 0
    with open(path, "wb") as f:
        while written < size:
            n = rng.choice((0, 1, 1, 1, 2, 2, 3, 4))
            written += f.write(b" ".join(rng.choice(encoded) for _ in range(n)) + b"\n")


def make_one_line(path: Path, size: int) -> None:
    rng = random.Random(SEED)
    encoded = [s.encode() for s in SENTENCES]
    parts, total = [], 0
    while total < size:
        s = rng.choice(encoded)
        parts.append(s)
        total += len(s) + 1
    path.write_bytes(b" ".join(parts) + b"\n")


GNU_TIME = shutil.which("time", path="/usr/bin:/bin")


def run_once(argv: list[str], env: dict[str, str]) -> tuple[float, int, int]:
    """Wall time in seconds, peak RSS in KiB (0 where GNU time is missing) and
    exit status of one run. The peak comes from GNU time, which starts the
    command from its own small process: a child started from this Python would
    count this process's memory into its peak."""
    with tempfile.NamedTemporaryFile("r") as report:
        prefix = [GNU_TIME, "-f", "%M", "-o", report.name] if GNU_TIME else []
        with open(os.devnull, "wb") as sink:
            start = time.perf_counter()
            status = subprocess.run(prefix + argv, stdout=sink, env=env).returncode
            elapsed = time.perf_counter() - start
        rss = int(report.read().split()[-1]) if GNU_TIME and status == 0 else 0
    return elapsed, rss, status


def measure_pair(peer: list[str], ours: list[str], repeats: int, env: dict[str, str]) -> list[tuple[float, int]]:
    """Median time and peak memory of each of two commands, run alternately so
    that a change in the machine's load falls on both."""
    times: list[list[float]] = [[], []]
    peaks = [0, 0]
    for _ in range(repeats):
        for i, argv in enumerate((peer, ours)):
            elapsed, rss, status = run_once(argv, env)
            if status != 0:
                sys.exit(f"{' '.join(argv)} exited with {status}")
            times[i].append(elapsed)
            peaks[i] = max(peaks[i], rss)
    return [(statistics.median(times[i]), peaks[i]) for i in range(2)]


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--size", type=float, default=29.0, help="input size in MB (10^6 bytes)")
    parser.add_argument("--keep", type=Path, help="write the input files here and keep them")
    args = parser.parse_args()

    termcols = str(Path(sys.executable).parent / "termcols")
    for tool in ("fold", "cut", "wc"):
        if shutil.which(tool) is None:
            sys.exit(f"coreutils {tool} is not on PATH")
    # wc -L counts columns of multibyte characters only in a UTF-8 locale.
    env = dict(os.environ, LC_ALL="C.UTF-8")

    folder = args.keep or Path(tempfile.mkdtemp(prefix="termcols-bench-"))
    folder.mkdir(parents=True, exist_ok=True)
    mixed, one_line = folder / "mixed.txt", folder / "one-line.txt"
    size = int(args.size * 1e6)
    make_mixed(mixed, size)
    make_one_line(one_line, size)
    with open(mixed, "rb") as f:
        lines = sum(block.count(b"\n") for block in iter(lambda: f.read(1 << 20), b""))

    pairs = [
        ("fold -w 40", ["fold", "-w", "40"], [termcols, "fold", "-w", "40"], 2.0),
        ("fold -s -w 40", ["fold", "-s", "-w", "40"], [termcols, "fold", "-s", "-w", "40"], 2.0),
        ("cut -c 5-30", ["cut", "-c", "5-30"], [termcols, "cut", "-c", "5-30"], 2.0),
        ("width --max / wc -L", ["wc", "-L"], [termcols, "width", "--max"], 1.0),
    ]
    print(
        f"input: {mixed.stat().st_size / 1e6:.1f} MB, {lines} lines of mixed scripts; "
        f"one-line file {one_line.stat().st_size / 1e6:.1f} MB"
    )
    print(
        f"{sys.implementation.name} {sys.version.split()[0]}; "
        f"{subprocess.run(['fold', '--version'], capture_output=True, text=True).stdout.splitlines()[0]}"
    )
    print(
        f"median wall time of {args.repeats} runs each, the two commands of a row taking turns; peak RSS of any run\n"
    )
    header = (
        f"| {'task':<22} | {'coreutils':>9} | {'termcols':>9} | {'ratio':>6} | {'goal':>6} | {'':<6} "
        f"| {'RSS coreutils':>13} | {'RSS termcols':>12} | {'RSS, one line':>13} |"
    )
    print(header)
    print("|" + "|".join("-" * (len(cell)) for cell in header.split("|")[1:-1]) + "|")
    verdicts = []
    for name, peer, ours, goal in pairs:
        (peer_time, peer_rss), (our_time, our_rss) = measure_pair(
            peer + [str(mixed)], ours + [str(mixed)], args.repeats, env
        )
        line_rss = run_once(ours + [str(one_line)], env)[1]
        ratio = our_time / peer_time
        verdict = "met" if ratio <= goal else "missed"
        verdicts.append((name, ratio, goal, verdict))
        print(
            f"| {name:<22} | {peer_time:>8.3f}s | {our_time:>8.3f}s | {ratio:>5.2f}x | {goal:>5.1f}x | {verdict:<6} "
            f"| {peer_rss / 1024:>10.1f} MB | {our_rss / 1024:>9.1f} MB | {line_rss / 1024:>10.1f} MB |"
        )
    if args.keep is None:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
