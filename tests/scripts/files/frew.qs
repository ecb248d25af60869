# frew: expands a template into a file: $( ... )$ embeds an expression, $?x$ a variable; a
# dollar sign after a backslash is copied unchanged; every line ends with a line feed.
@file t.tpl a $(1 +: 2)$ b
@file t.tpl price \$(1 +: 2)$ stays
@file t.tpl v=$?x$ and $(2.5 *: 2)$ and $(`"s" if:)$
(`?x is: 7) ("t.tpl" frew: "out.txt")
=> 7 "t.tpl"
("cat out.txt" shell:)
=> a 3 b
=> price \$(1 +: 2)$ stays
=> v=7 and 5.00 and "s"
=> "cat out.txt"
# Without a destination the expansion goes to standard output.
@file short.tpl [$(3 -: 1)$]
("short.tpl" frew:)
=> [2]
=> "short.tpl"
# A template without a final line feed still gets one; an embedding that runs past its line
# is copied as it is, with message 424.
("printf 'x $(1 +: 1' > open.tpl" shell:)
=> "printf 'x $(1 +: 1' > open.tpl"
("open.tpl" frew: "o.txt")
=> Embedded expression runs past the end of its line
=> "open.tpl"
("od -c o.txt" shell:)
=> 0000000   x       $   (   1       +   :       1  \n
=> 0000013
=> "od -c o.txt"
# A name after the destination becomes SELF of the expansions.
@file self.tpl I am $(SELF if:)$
("self.tpl" frew: NIL Counter)
=> I am Counter
=> "self.tpl"
("self.tpl" frew: NIL (a b)')
=> Object name expected
=> NIL
# A template that cannot be opened, or a destination that cannot be written, gives NIL with
# message 418; writing a template over itself is refused and leaves the template whole.
("missing.tpl" frew: "o.txt")
=> Cannot open the template or destination missing.tpl
=> NIL
("t.tpl" frew: "no/dir/o.txt")
=> Cannot open the template or destination no/dir/o.txt
=> NIL
("t.tpl" frew: "t.tpl")
=> Cannot open the template or destination t.tpl
=> NIL
("head -1 t.tpl" shell:)
=> a $(1 +: 2)$ b
=> "head -1 t.tpl"
# A destination that is a long but not an open handle fails the primitive.
("t.tpl" frew: 99L)
=> Wrong File pointer 99l
=> Evaluation failed
