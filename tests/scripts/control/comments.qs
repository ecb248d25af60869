# Comments between the operands of a control primitive are not operands.
(1 do: /* first */ 2 /* second */)
=> 2
(`?v is: 1) (1 undo: /* set */ (`?v is: 2) /* undo */ NIL) ?v
=> 1 NIL 1
# Fails at present: while:, and:, or:, switch: and if: evaluate a comment cell as an operand,
# and the evaluator skips the comment to the cell behind it, so that cell counts twice.
(`?i is: 0) (`?n is: 0) ((?i <: 3) while: (`?i +1:) /* count */ (`?n +1:)) ?n
=> 0 0 3 3
(`?i is: 0) (1 and: /* step */ (`?i +1:)) ?i
=> 0 1 1
(x switch: NIL a /* otherwise */ 1 b)
=> b
(1 if: /* choose */ then: a)
=> a
