# A comment holds at most 125 characters and ends on its own line.
(1 +: /*ccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc*/ 1)
=> 2
(1 +: /*cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc*/ 1)
=> Comment longer than 125 characters
=> A comment must end on its own line
=> Syntax error: input skipped to the end of the line (or start-up file)
(2 +: 2)
=> 4
