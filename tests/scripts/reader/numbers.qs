# Digits make integers, a final L a long, a point with digits behind it or an exponent a
# float; anything that breaks the grammar reads as a name.
-5 - 5L 5l -5L 5L3
=> -5 - 5L 5L -5L 5
5. .5 5.5 -2.5 1e3 1.5e2 1e-3
=> 5. .5 5.5 -2.5 1000.00 150.00 0.001
1e 1e- 5x -L 5LL --5 5-3
=> 1e 1e- 5x -L 5LL --5 5-3
# Names made of digits and a backslash stay names.
5\x
=> 5\x
# Numbers are numbers: names that merely look like them are not.
(5.5 +: 1) (1e3 +: 1) (1 +: 5x)
=> Argument 5x of +: is not a number
=> 6.5 1001.00 NIL
