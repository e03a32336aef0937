[playlist]
File1=http://example.com/one.mp3
Title1=One FM
Length1=-1
File2=two.mp3
NumberOfEntries=2
Version=2
