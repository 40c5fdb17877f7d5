#!/usr/bin/perl
# Prints the records of a table as Perl's XBase module reads them, in the values form
# of dbfread_dump.py: "L" or "D" and the values separated by "|", live records first.
# usage: xbase_dump.pl TABLE
use strict;
use warnings;
use XBase;

my $table = XBase->new(name => $ARGV[0], ignorememo => 1) or die XBase->errstr;
my @names = $table->field_names;
my @types = $table->field_types;
my @decimals = $table->field_decimals;
my (@live, @deleted);
for my $n (0 .. $table->last_record) {
    my ($del, @values) = $table->get_record($n);
    die $table->errstr unless defined $del;
    my @items;
    for my $i (0 .. $#names) {
        my ($t, $v) = ($types[$i], $values[$i]);
        if (!defined $v) { push @items, ""; next; }
        if ($t eq 'N' || $t eq 'F') { push @items, sprintf("%.*f", $decimals[$i], $v); }
        elsif ($t eq 'L') { push @items, $v ? "T" : "F"; }
        else { $v =~ s/\s+$//; push @items, $v; }
    }
    push @{$del ? \@deleted : \@live}, join("|", @items);
}
print "L $_\n" for @live;
print "D $_\n" for @deleted;
