-- distributor script used by the fixture hoppers
return { ratio = 2.5 }
