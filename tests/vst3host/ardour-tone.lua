ardour {
	["type"] = "dsp",
	name = "Orvanne test tone",
	category = "Utility",
	license = "MIT",
	author = "Orvanne tests",
	description = "Two sines per channel, as the input of the render tests"
}

function dsp_ioconfig () return { { audio_in = -1, audio_out = -1 } } end

local rate = 48000
local position = 0

function dsp_init (r) rate = r end

function dsp_run (ins, outs, n_samples)
	for c = 1, #outs do
		local o = outs[c]:array()
		for s = 1, n_samples do
			local t = (position + s - 1) / rate
			o[s] = 0.4 * math.sin(2 * math.pi * 110 * c * t) + 0.2 * math.sin(2 * math.pi * 2500 * t)
		end
	end
	position = position + n_samples
end
