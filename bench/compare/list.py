# A list of @N@ elements built by putting each new element in front (cons cells, so that the
# old list is unchanged, as a QUARN value is), then reversed the same way; prints its last
# element plus its length.
lst = None
i = 0
while i < @N@:
    lst = (i, lst)
    i += 1
rev = None
n = 0
while lst is not None:
    rev = (lst[0], rev)
    lst = lst[1]
    n += 1
last = None
cell = rev
while cell is not None:
    last = cell[0]
    cell = cell[1]
print(last + n)
