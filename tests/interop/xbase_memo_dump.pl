#!/usr/bin/perl
# Prints every memo of a table as Perl's XBase module reads it, in the form of
# memo_dump.py: one line per record in file order, the texts of its memo fields as hex,
# separated by "|" ("" for none).
# usage: xbase_memo_dump.pl TABLE
use strict;
use warnings;
use XBase;

my $table = XBase->new(name => $ARGV[0]) or die XBase->errstr;
my @types = $table->field_types;
my @memos = grep { $types[$_] eq 'M' } 0 .. $#types;
for my $n (0 .. $table->last_record) {
    my ($del, @values) = $table->get_record($n);
    die $table->errstr unless defined $del;
    print join("|", map { defined $values[$_] ? unpack("H*", $values[$_]) : "" } @memos), "\n";
}
