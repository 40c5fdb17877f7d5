#!/usr/bin/perl
# Prints an NTX index's entries in its order as read by Perl's XBase::Index: one line
# per entry, "recno key", the key in hex for character and date indexes ('C', 'D')
# and as a number for numeric ones ('N').
use strict;
use warnings;
use XBase::Index;

my ($file, $type) = @ARGV;
my $index = XBase::Index->new($file, type => $type) or die XBase::Index->errstr;
$index->prepare_select;
# XBase::Index repeats a few interior entries after the last one of a deep tree: an
# entry twice in a row: an entry (record and key) already printed is skipped.
my %seen;
while (my ($key, $recno) = $index->fetch) {
  next if $seen{"$recno $key"}++;
  if ($type eq 'N') {
    printf "%d %.6f\n", $recno, $key;
  } else {
    printf "%d %s\n", $recno, unpack('H*', $key);
  }
}
