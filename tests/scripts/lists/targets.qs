# A trailing target variable receives the result; the binding lasts for the line it is made in.
((a b c)' count: `?n) (?n +: 1)
=> 3 4
((a b c)' pat: 2 x ?p) (?p elem: 2)
=> (a x c) x
