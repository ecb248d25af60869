# Lists are unified element by element; the bindings are listed and kept by the line.
((1 2 3)' match: `(?a *b)) ?a *b
=> ((?a 1) (*b 2 3)) 1 2 3
((1 2 3)' match: `(*a ?b)) *a ?b
=> ((*a 1 2) (?b 3)) 1 2 3
((1 2)' match: `(?a ?a)) ((1 1)' match: `(?a ?a))
=> NIL ((?a 1))
# A *variable may take nothing; a match that binds nothing gives the data.
((1)' match: `(1 *x)) ((1 2)' match: (1 2)')
=> ((*x)) (1 2)
