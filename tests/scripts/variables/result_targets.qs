# A primitive's result goes to a target variable after its arguments.
(1 +: 2 `?r) ?r
=> 3 3
# A *target takes the result as one list.
(10 -: 3 `*r) *r ?r
=> 7 7 (7)
