# NIL is NIL only on its own; the backquote returns names and variables unevaluated.
NIL NILx NI N
=> NIL NILx NI N
`?x `*x `? `* ?? `SELF
=> ?x *x ? * ?? SELF
# Selectors that are primitives and those that are not read back the same.
`new: `gf: `IF: `nosuch:
=> new: gf: IF: nosuch:
# A backslash takes the next character into the name, brackets and quotes included.
\( a\ b `\x \"
=> \( a\ b \x \"
