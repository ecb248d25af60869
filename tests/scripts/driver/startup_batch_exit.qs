# With a start-up file, batch mode runs the file and ends without reading standard input.
@tavi (5 /: 0)
(5 %: 0)
(1 +: 2)
=> Division by zero
