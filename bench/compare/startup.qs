/* Start-up and shut-down only: the baseline of every other row. */
(0 +: 0)
