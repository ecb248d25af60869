# A syntax error in the start-up file skips the rest of the file.
@tavi (5 /: 0)
@tavi )
@tavi (5 %: 0)
=> Division by zero
=> Closing bracket without an open list
=> Syntax error: input skipped to the end of the line (or start-up file)
