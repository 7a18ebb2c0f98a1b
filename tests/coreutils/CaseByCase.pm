# Loaded after coreutils' own Coreutils.pm (perl -MCoreutils -MCaseByCase): its
# run_tests runs a whole suite and answers only whether all of it passed, so each case
# is handed to it alone, and each one's outcome is written to the file named by
# TERMCOLS_CASES_OUT as "NAME<TAB>pass|fail<TAB>ARGS" (ARGS as the case gives them, for
# the harness to see which options a case uses). TERMCOLS_CASES_ARGS, a regular
# expression, keeps only the cases whose arguments match it (wc.pl's -L cases).
package CaseByCase;
use strict;
use warnings;

sub run_each ($$$$$)
{
  my ($program_name, $prog, $cases, $save_temps, $verbose) = @_;
  my $want = $ENV{TERMCOLS_CASES_ARGS};
  open my $out, '>>', $ENV{TERMCOLS_CASES_OUT}
    or die "$program_name: $ENV{TERMCOLS_CASES_OUT}: $!\n";
  my $fail = 0;
  foreach my $t (@$cases)
    {
      my ($name, @parts) = @$t;
      my $args = join ' ', grep { !ref } @parts;
      next if defined $want && $args !~ /$want/;
      my $failed = Coreutils::run_tests ($program_name, $prog, [$t], $save_temps, $verbose);
      $args =~ s/([\\\t\n\r])/sprintf "\\x%02x", ord $1/ge;
      print $out "$name\t", ($failed ? 'fail' : 'pass'), "\t$args\n";
      $fail ||= $failed;
    }
  close $out or die "$program_name: $ENV{TERMCOLS_CASES_OUT}: $!\n";
  return $fail;
}

{
  no warnings 'redefine';
  *main::run_tests = \&run_each;
}

1;
