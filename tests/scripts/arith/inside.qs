# The winding test: counter-clockwise and clockwise squares, a point outside, an open polygon.
(`((0 0) (10 0) (10 10) (0 10) (0 0)) inside: `(5 5))
=> (5 5)
(`((0 0) (0 10) (10 10) (10 0) (0 0)) inside: `(5 5))
=> (5 5)
(`((0 0) (10 0) (10 10) (0 10)) inside: `(50 50))
=> (50 50)
# Outside: NIL, after a message without a line feed.
(`((0 0) (10 0) (10 10) (0 10) (0 0)) inside: `(20 5))
=> (20 5) is not inside of regionNIL
