-- A counting loop of 200,000 passes without any call: the interpreter's loop overhead.
local i = 0
while i < 200000 do
  i = i + 1
end
print(i)
