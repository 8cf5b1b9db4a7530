" Vim syntax file
" Language: Tavik program sources (.tas)
"
" cmake --install puts it in share/vim/vimfiles/syntax, and
" ftdetect/tavik.vim beside it makes every *.tas file use it. By hand, copy
" the two to ~/.vim/syntax/ and ~/.vim/ftdetect/.

if exists("b:current_syntax")
  finish
endif

" Instructions and directives in any case, as the assembler reads them.
syn case ignore
syn keyword tavikInstruction mov trn jmp scn crt cmp set add kll rnd
syn match tavikDirective "\.\(name\|raw\)\>"
syn case match

" "loop:" names the next instruction; several may stand in a row.
syn match tavikLabel "\<\h\w*\s*:"
syn match tavikRegister "#\d\+"
syn match tavikNumber "[-+]\=\<\d\+\>"
syn match tavikEscape +\\\(x\x\x\|["\\]\)+ contained
syn region tavikText start=+"+ skip=+\\\\\|\\"+ end=+"+ oneline contains=tavikEscape
syn match tavikComment ";.*$" contains=@Spell

hi def link tavikInstruction Statement
hi def link tavikDirective PreProc
hi def link tavikLabel Label
hi def link tavikRegister Identifier
hi def link tavikNumber Number
hi def link tavikText String
hi def link tavikEscape SpecialChar
hi def link tavikComment Comment

let b:current_syntax = "tavik"
