# Towers of Hanoi with @N@ discs; every move is a method call that counts it in an attribute.
class H:
    def __init__(self):
        self.moves = 0

    def step(self):
        self.moves = self.moves + 1

    def move(self, n, a, b, c):
        if n > 0:
            self.move(n - 1, a, c, b)
            self.step()
            self.move(n - 1, c, b, a)


h = H()
h.move(@N@, "a", "b", "c")
print(h.moves)
