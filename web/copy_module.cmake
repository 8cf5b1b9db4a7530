# Puts the player's module (tavik-player.js, built in build-web/ with
# Emscripten) where the release build embeds it, only when it changed, so
# that nothing is rebuilt for nothing. Without a module (no Emscripten), a
# small script stands in, and the pages say that the module was not built.
if(EXISTS "${FROM}")
  file(COPY_FILE "${FROM}" "${TO}" ONLY_IF_DIFFERENT)
else()
  set(stand_in "// The player's module was not built: bash scripts/test.sh builds it (it needs emscripten).\n")
  if(EXISTS "${TO}")
    file(READ "${TO}" now)
  endif()
  if(NOT "${now}" STREQUAL "${stand_in}")
    file(WRITE "${TO}" "${stand_in}")
  endif()
endif()
