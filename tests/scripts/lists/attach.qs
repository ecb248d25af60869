# attach: joins texts; numbers join as their printed text.
(ab attach: 12 cd)
=> ab12cd
("ab" attach: cd)
=> "abcd"
((a b)' attach: c)
=> NIL
