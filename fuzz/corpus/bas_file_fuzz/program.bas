10 print "café"   

	x = 0x1F ' note
{ block
 still }
const MAX = -5
