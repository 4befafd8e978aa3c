# Joins script parts, given as PARTS (a list separated by "|"), into OUT in the order given.
string(REPLACE "|" ";" parts "${PARTS}")
file(WRITE "${OUT}.new" "")
foreach(part IN LISTS parts)
  file(READ "${part}" text)
  file(APPEND "${OUT}.new" "${text}")
endforeach()
file(RENAME "${OUT}.new" "${OUT}")
