" Tavik program sources.
autocmd BufRead,BufNewFile *.tas setfiletype tavik
