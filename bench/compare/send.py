# @N@ sends of inc to an object whose method adds its argument to an attribute.
class Counter:
    def __init__(self):
        self.count = 0

    def inc(self, n):
        self.count = self.count + n

    def value(self):
        return self.count


counter = Counter()
i = 0
while i < @N@:
    i += 1
    counter.inc(1)
print(counter.value())
